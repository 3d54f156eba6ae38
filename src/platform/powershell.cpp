#include "powershell.h"

namespace platform {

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
    QString escaped = folder;
    escaped.replace(QStringLiteral(" "), QStringLiteral("` "));
    return escaped + u'\\' + fileName;
}

} // namespace platform
