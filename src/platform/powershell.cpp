#include "powershell.h"

#include "win/command_line.h"

namespace platform {

bool scriptTextIsUtf8()
{
    // Asked of the encoder itself, once: letters of two, three and four UTF-8 bytes.
    static const bool utf8 = [] {
        const QString probe = QStringLiteral("a\u00e9\u4e2d\U0001F600");
        return encodeScriptText(probe) == probe.toUtf8();
    }();
    return utf8;
}

QString PowerShellCommand::commandLine() const
{
    QString line = program;
    if (!nativeArguments.isEmpty())
        line += u' ' + nativeArguments;
    for (const QString& argument : arguments)
        line += u' ' + argument;
    return line;
}

QString windowsScriptArguments(const QString& folder, const QString& fileName)
{
    return QString::fromStdWString(wincore::scriptArguments(folder.toStdWString(), fileName.toStdWString()));
}

} // namespace platform
