#pragma once

#include "directory_search.h"
#include "remembered_lists.h"

#include <QString>
#include <functional>
#include <memory>

class Dialogs;
namespace runs {
class RunService;
}

// What the main window needs from outside, handed over by its creator: the real ones in main(),
// doubles in tests, so a window test needs no directory server unless it tests the directory.
struct Services {
    Dialogs& dialogs;
    runs::RunService& runs;
    // Runs a directory query text for the user's domain.
    std::function<directory::Result(const QString& queryText, const QString& userDomain)> directory;
    // The signed-in user's principal name (user@domain), or empty.
    QString userPrincipalName;
    // The program's folder, without a trailing separator.
    QString programDir;
    // Opens the store of the remembered server list; each call gives a fresh handle.
    std::function<std::unique_ptr<remembered::ServerListStore>()> settings;
    // Where the OU list file is written when none is found.
    QString ouListFolder;
    // Looked at first for the OU list file, which is then written back there; may be empty.
    QString portableOuListFolder;
    // The signed-in user's NameDnsDomain form ("dns.domain\user"), or empty; it names the user's
    // domain before the principal name does.
    QString userDnsDomainName;
    // The audit file every action and move appends a record to (the user's application data folder).
    QString auditFile;
};

// The platform's own: the directory over LDAP, the signed-in user, the program's folder, the user's
// settings and the OU list file's place.
Services platformServices(Dialogs& dialogs, runs::RunService& runs);
