#include "remembered_lists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>

namespace remembered {

namespace {

// Blanks and control characters end an unquoted name and are dropped around names.
bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

constexpr QChar Quote = u'"';
constexpr QChar Delimiter = u';';

QStringConverter::Encoding converterFor(TextEncoding encoding, QStringConverter::Encoding locale)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringConverter::Utf8;
    case TextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case TextEncoding::Locale:
        break;
    }
    return locale;
}

QByteArrayView byteOrderMark(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return "\xEF\xBB\xBF";
    case TextEncoding::Utf16LE:
        return "\xFF\xFE";
    case TextEncoding::Utf16BE:
        return "\xFE\xFF";
    case TextEncoding::Locale:
        break;
    }
    return {};
}

} // namespace

QStringList splitServerList(const QString& text)
{
    QStringList names;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };

    skipBlanks();
    while (i < n) {
        QString name;
        if (text[i] == Quote) {
            // Runs to the closing quote, or to the end when there is none.
            for (++i; i < n; ++i) {
                if (text[i] == Quote) {
                    if (i + 1 < n && text[i + 1] == Quote) {
                        name += Quote;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += text[i];
            }
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(text[i]) && text[i] != Delimiter)
                ++i;
            name = text.mid(start, i - start);
        }
        names << name;

        skipBlanks();
        if (i < n && text[i] == Delimiter) {
            if (i + 1 == n)
                names << QString();
            ++i;
            skipBlanks();
        }
    }
    return names;
}

QString joinServerList(const QStringList& names)
{
    // Built as ";a;b" and stored without the first character.
    QString list;
    for (const QString& name : names)
        list += Delimiter + name;
    return list.mid(1);
}

QString readServerList(const QSettings& settings)
{
    const QVariant value = settings.value(QLatin1String(ServerListKey));
    if (value.typeId() != QMetaType::QString)
        return {};
    return value.toString();
}

bool writeServerList(QSettings& settings, const QString& text)
{
    settings.setValue(QLatin1String(ServerListKey), text);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

SettingsServerList::SettingsServerList(std::unique_ptr<QSettings> settings) : m_settings(std::move(settings)) {}

SettingsServerList::~SettingsServerList() = default;

QString SettingsServerList::read()
{
    return readServerList(*m_settings);
}

bool SettingsServerList::write(const QString& text)
{
    return writeServerList(*m_settings, text);
}

OuListText decodeOuList(const QByteArray& bytes, QStringConverter::Encoding locale)
{
    OuListText out;
    QByteArrayView data(bytes);
    for (const TextEncoding candidate : {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        const QByteArrayView mark = byteOrderMark(candidate);
        if (data.startsWith(mark)) {
            out.encoding = candidate;
            data = data.sliced(mark.size());
            break;
        }
    }
    // The mark has been taken off; a second one belongs to the first line.
    QStringDecoder decoder(converterFor(out.encoding, locale), QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(data);

    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        out.entries << text.mid(start, i - start);
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
    }
    return out;
}

QByteArray encodeOuList(const QStringList& entries, TextEncoding encoding, QStringConverter::Encoding locale)
{
    QString text;
    for (const QString& entry : entries)
        text += entry + QStringLiteral("\r\n");
    if (encoding == TextEncoding::Locale) {
        // A character the code page lacks would come back as "?" for good (a found file is never
        // asked of the directory again): such a list is written as UTF-8 with its mark instead.
        QStringEncoder encoder(locale);
        QByteArray bytes = encoder.encode(text);
        if (!encoder.hasError() && QStringDecoder(locale).decode(bytes) == text)
            return bytes;
        encoding = TextEncoding::Utf8;
    }
    QStringEncoder encoder(converterFor(encoding, locale));
    QByteArray out = byteOrderMark(encoding).toByteArray();
    out += QByteArray(encoder.encode(text));
    return out;
}

QString findOuListFile(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    const QString wanted = QLatin1String(OuListFileName);
    if (QFileInfo(dir.filePath(wanted)).isFile())
        return dir.filePath(wanted);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return {};
}

OuFileRead readOuListFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {{}, file.errorString()};
    return {decodeOuList(bytes), {}};
}

std::optional<QString> writeOuListFile(const QString& path, const QStringList& entries, TextEncoding encoding)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = encodeOuList(entries, encoding);
    // Flushed here and checked: commit() puts the new file in place even when the flush inside it
    // fails (a full disk, a file size limit), which would leave the list cut short.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace remembered
