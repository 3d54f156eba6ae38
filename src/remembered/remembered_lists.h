#pragma once

// The two lists kept between runs: the server names (one text in the user's settings) and the OU
// distinguished names (a text file, one per line). Plain functions; the window only calls them.
#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

namespace remembered {

// The settings value that holds the server names, joined by ";".
inline constexpr char ServerListKey[] = "ExchangeServers";
// The OU list file's name; found without regard to case.
inline constexpr char OuListFileName[] = "items_ou.dat";

// Splits the stored server text into names. ";" separates names, and so do blanks and control
// characters, which are dropped; a name that starts with a double quote runs to the closing quote
// (two quotes in a row inside stand for one) and loses its quotes; two ";" in a row give an empty
// name and a ";" at the very end gives a final empty one.
QStringList splitServerList(const QString& text);

// The names joined by ";", nothing before the first or after the last; no names give "".
QString joinServerList(const QStringList& names);

// The stored server text, or empty when there is none or the value is not text.
QString readServerList(const QSettings& settings);
// Stores the text; false when the store could not be written (the caller passes over that).
bool writeServerList(QSettings& settings, const QString& text);

// Where the server text is kept: the user's settings, or the registry value on Windows.
class ServerListStore {
public:
    virtual ~ServerListStore() = default;
    // The stored text; empty when there is none or the value is not text.
    virtual QString read() = 0;
    // False when the text could not be stored.
    virtual bool write(const QString& text) = 0;
};

// The store over a settings object: readServerList and writeServerList above.
class SettingsServerList final : public ServerListStore {
public:
    explicit SettingsServerList(std::unique_ptr<QSettings> settings);
    ~SettingsServerList() override;
    QString read() override;
    bool write(const QString& text) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

// How the OU file was encoded: a byte-order mark selects UTF-8 or UTF-16; without one the
// locale's encoding (the ANSI code page on Windows) is used, and nothing marks it.
enum class TextEncoding { Locale, Utf8, Utf16LE, Utf16BE };

struct OuListText {
    QStringList entries;
    TextEncoding encoding = TextEncoding::Locale;
};

// A line ends at CR LF, a lone CR or a lone LF; a break at the very end adds no entry, an empty
// line gives an empty entry. `locale` is the locale's encoding (the system's; tests choose one).
OuListText decodeOuList(const QByteArray& bytes, QStringConverter::Encoding locale = QStringConverter::System);
// Every entry followed by CR LF, in the given encoding, with its byte-order mark. The locale's
// encoding is kept only when it holds every character; otherwise UTF-8 with its mark.
QByteArray encodeOuList(const QStringList& entries, TextEncoding encoding,
                        QStringConverter::Encoding locale = QStringConverter::System);

// The OU list file in the folder, its name compared without regard to case (the exact name wins
// when several differ only in case); empty when there is none.
QString findOuListFile(const QString& folder);

struct OuFileRead {
    OuListText list;
    QString error; // empty when the file was read
};
OuFileRead readOuListFile(const QString& path);

// Writes the file beside the old one and then puts it in its place, so an existing file is never
// left cut short. The folder is created when missing. Returns the reason on failure, else nothing.
std::optional<QString> writeOuListFile(const QString& path, const QStringList& entries, TextEncoding encoding);

} // namespace remembered
