#include "mailbox_csv.h"

#include <QFile>

#include <array>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr std::array kFirstNames{"José",    "Zoë",    "Ana",   "Björn",  "Chloé", "François", "Seán",   "Łukasz",
                                 "Renée",   "Mary",   "John",  "Ølaf",   "Ines",  "Jürgen",   "Maëlle", "Siobhán",
                                 "Peter",   "Linda",  "Kenji", "Ayşe",   "Ngozi", "Raúl",     "Ðorđe",  "Hélène",
                                 "William", "Sophie", "Omar",  "Ingrid", "Marta", "D'Arcy",   "Émile",  "Åsa"};
constexpr std::array kLastNames{"O'Brien",   "D'Angelo",  "García",      "Müller",   "Núñez",          "Smith",
                                "O'Neill",   "Dvořák",    "Lefèvre",     "Johnson",  "Nguyen",         "Kowalski",
                                "Fernández", "Brontë",    "Søndergaard", "Williams", "Petrović",       "Yılmaz",
                                "Brown",     "Øster",     "d'Estaing",   "Taylor",   "Ó Súilleabháin", "Schäfer",
                                "Martin",    "Lindqvist", "Novák",       "Wilson"};
constexpr std::array kReasons{"", "", "", "", "", "", "Disabled", "SoftDeleted", "Missing"};
constexpr std::array kQuotas{"Unlimited",
                             "1.9 GB (2,040,109,056 bytes)",
                             "2 GB (2,147,483,648 bytes)",
                             "49.5 GB (53,150,220,288 bytes)",
                             "50 GB (53,687,091,200 bytes)",
                             "99 GB (106,300,440,576 bytes)",
                             "100 GB (107,374,182,400 bytes)"};

void field(std::string& line, const std::string& value, bool last = false)
{
    line += '"';
    for (const char c : value) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
    line += last ? "\r\n" : ",";
}

} // namespace

bool writeMailboxCsv(const QString& path, int rows, unsigned seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937_64 random(seed);
    std::string chunk = "\xEF\xBB\xBF";
    const std::array header{"UserDisplayName",
                            "ServerName",
                            "DatabaseName",
                            "LastLogonTime",
                            "ItemCount",
                            "MailboxSize (GB)",
                            "IsArchiveMailbox",
                            "DatabaseIssueWarningQuota",
                            "DatabaseProhibitSendQuota",
                            "DatabaseProhibitSendReceiveQuota",
                            "DisconnectReason",
                            "MailboxGuid"};
    for (size_t i = 0; i < header.size(); ++i)
        field(chunk, header[i], i + 1 == header.size());

    char buffer[96];
    for (int row = 0; row < rows; ++row) {
        const uint64_t r1 = random();
        const uint64_t r2 = random();
        const uint64_t r3 = random();
        std::string name = kFirstNames[r1 % kFirstNames.size()];
        name += ' ';
        name += kLastNames[(r1 >> 8) % kLastNames.size()];
        if ((r1 >> 16) % 4 == 0) {
            std::snprintf(buffer, sizeof buffer, " %u", unsigned((r1 >> 20) % 1000));
            name += buffer;
        }
        field(chunk, name);
        const unsigned server = unsigned((r1 >> 32) % 8) + 1;
        std::snprintf(buffer, sizeof buffer, "EXCH%02u", server);
        field(chunk, buffer);
        std::snprintf(buffer, sizeof buffer, "MBX-DB%02u", unsigned((r1 >> 36) % 40) + 1);
        field(chunk, buffer);
        if ((r1 >> 44) % 20 == 0) {
            field(chunk, ""); // never logged on
        } else {
            const unsigned month = unsigned(r2 % 12) + 1, day = unsigned((r2 >> 4) % 28) + 1;
            const unsigned year = 2019 + unsigned((r2 >> 9) % 7);
            const unsigned hour = unsigned((r2 >> 12) % 12) + 1, minute = unsigned((r2 >> 16) % 60);
            const unsigned second = unsigned((r2 >> 22) % 60);
            std::snprintf(buffer, sizeof buffer, "%u/%u/%u %u:%02u:%02u %s", month, day, year, hour, minute, second,
                          ((r2 >> 28) & 1) ? "PM" : "AM");
            field(chunk, buffer);
        }
        std::snprintf(buffer, sizeof buffer, "%u", unsigned((r2 >> 29) % 250000));
        field(chunk, buffer);
        std::snprintf(buffer, sizeof buffer, "%.2f", double((r2 >> 47) % 5000000) / 100000.0);
        field(chunk, buffer);
        field(chunk, ((r3 & 7) == 0) ? "True" : "False");
        field(chunk, kQuotas[(r3 >> 3) % kQuotas.size()]);
        field(chunk, kQuotas[(r3 >> 6) % kQuotas.size()]);
        field(chunk, kQuotas[(r3 >> 9) % kQuotas.size()]);
        field(chunk, kReasons[(r3 >> 12) % kReasons.size()]);
        const uint64_t g1 = random(), g2 = random();
        std::snprintf(buffer, sizeof buffer, "%08x-%04x-%04x-%04x-%012llx", unsigned(g1 >> 32),
                      unsigned((g1 >> 16) & 0xFFFF), unsigned((g1 & 0x0FFF) | 0x4000),
                      unsigned(((g2 >> 48) & 0x3FFF) | 0x8000), (unsigned long long)(g2 & 0xFFFFFFFFFFFFull));
        field(chunk, buffer, true);
        if (chunk.size() > (1u << 20)) {
            if (file.write(chunk.data(), qint64(chunk.size())) != qint64(chunk.size()))
                return false;
            chunk.clear();
        }
    }
    if (file.write(chunk.data(), qint64(chunk.size())) != qint64(chunk.size()))
        return false;
    return file.flush();
}
