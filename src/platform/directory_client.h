#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// One LDAP search against the directory. Windows: the Windows LDAP API (wldap32), bound as the
// signed-in user. Unix: OpenLDAP's libldap, SASL GSSAPI when a Kerberos ticket exists, anonymous
// otherwise.
namespace platform {

struct DirectorySearch {
    // Host to ask, optionally with ":port". Used when useDefaultServer is false, or when no default
    // server is configured.
    QString server;
    // The path named no server or the user's own domain: ask the default directory server
    // configured for the platform (Unix: the LDAP configuration's URI, LDAPURI in the environment;
    // Windows: a domain controller of the user's domain).
    bool useDefaultServer = false;
    // Empty: the server's defaultNamingContext from its root DSE.
    QString base;
    QString filter;
    // Attribute names to return; empty asks for none.
    QStringList attributes;
    int connectTimeoutSeconds = 10;
    int operationTimeoutSeconds = 30;
};

struct DirectoryAttribute {
    QString name; // as the server names it (OpenLDAP returns cn or ou when asked for name)
    QStringList values;
};

struct DirectoryEntry {
    QString dn; // in Active Directory's string form: OU=Sales,OU=Europe,DC=corp,DC=example,DC=com
    QList<DirectoryAttribute> attributes;
};

struct DirectoryReply {
    // Entries in the order the server returned them.
    std::vector<DirectoryEntry> entries;
    // Empty on success. Set on any failure; entries then holds what was read before it.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

DirectoryReply searchDirectory(const DirectorySearch& search);

// One attribute type and value of a relative distinguished name, the value unescaped.
struct DnAva {
    QString type;
    QString value;
};
using DnRdn = QList<DnAva>;

// A distinguished name in Active Directory's string form: attribute types in upper case, and a
// backslash before , + " \ < > ; = in a value, before a leading # or space and a trailing space;
// control characters as \hh.
QString adDistinguishedName(const QList<DnRdn>& rdns);
QString adEscapeDnValue(const QString& value);

} // namespace platform
