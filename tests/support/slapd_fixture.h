#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A real slapd with the fixture directory of corp.example.com (tools/directory), on a free loopback
// port in a temporary folder, and a Kerberos credential cache for a user of that domain. In the
// Kerberos mode a private KDC of the realm CORP.EXAMPLE.COM runs beside it, slapd refuses anonymous
// searches, and the cache holds the user's ticket.
namespace slapdfixture {

// The principal the fixture's credential cache holds; the platform reads UserDomain from it.
inline const QString Principal = QStringLiteral("jsmith@corp.example.com");
inline const QString Domain = QStringLiteral("corp.example.com");

// The same user in the Kerberos mode: the realm is the domain in capitals, as Active Directory's is.
inline const QString KerberosPrincipal = QStringLiteral("jsmith@CORP.EXAMPLE.COM");
inline const QString KerberosDomain = QStringLiteral("CORP.EXAMPLE.COM");
// The directory's service principal: clients name the host as the URI does (SASL_NOCANON).
inline const QString ServicePrincipal = QStringLiteral("ldap/127.0.0.1@CORP.EXAMPLE.COM");

// A KDC of the realm CORP.EXAMPLE.COM on a free loopback port, with its configuration, database
// and keytabs in a temporary folder (tools/directory/start-realm).
class Realm {
public:
    Realm();
    ~Realm();
    Realm(const Realm&) = delete;
    Realm& operator=(const Realm&) = delete;

    bool running() const { return m_pid > 0; }
    QString error() const { return m_error; }
    QString dir() const { return m_dir.path(); }
    // The client configuration: KRB5_CONFIG for everything that talks to this realm.
    QString krb5Config() const { return m_dir.filePath(QStringLiteral("krb5.conf")); }
    // Gets the user's ticket from its keytab with kinit into a credential cache at path, valid for
    // lifetime (kinit -l; empty: the realm's default). Returns the KRB5CCNAME value ("FILE:path"),
    // or empty text with the reason in error.
    QString kinit(const QString& path, const QString& lifetime = {}, QString* error = nullptr) const;
    void stop();

private:
    QTemporaryDir m_dir;
    QString m_error;
    qint64 m_pid = 0;
};

class Slapd {
public:
    // Starts slapd with the fixture entries and any extra LDIF files; check running() and error().
    // With a realm, slapd serves as that realm's directory service and only its user may read.
    explicit Slapd(const QStringList& extraLdif = {}, const Realm* realm = nullptr);
    ~Slapd();
    Slapd(const Slapd&) = delete;
    Slapd& operator=(const Slapd&) = delete;

    bool running() const { return m_pid > 0; }
    QString uri() const { return m_uri; }
    int port() const { return m_port; }
    QString error() const { return m_error; }
    QString dataDir() const { return m_dir.path(); }
    // Stops slapd and waits until it is gone; the port then refuses connections.
    void stop();
    // Suspends slapd (SIGSTOP) so a connection is accepted but no request is ever answered. True
    // only once the process named by the pid file holds the port's listening socket, answered a
    // request before and leaves one unanswered after; otherwise false with the reason in error.
    bool freeze(QString* error);
    // Lets a frozen slapd run again.
    void thaw();

private:
    QTemporaryDir m_dir;
    QString m_uri;
    QString m_error;
    qint64 m_pid = 0;
    int m_port = 0;
    bool m_frozen = false;
};

// Writes a credential cache at path holding only principal. Returns the KRB5CCNAME value
// ("FILE:path"), or empty text with the reason in error.
QString writeCredentialCache(const QString& path, const QString& principal, QString* error = nullptr);

// A random port above 20000 for slapd to try.
int freePort();

// One slapd per test executable: register with
//   static auto* const env = ::testing::AddGlobalTestEnvironment(new slapdfixture::Environment);
// SetUp starts slapd, writes the credential cache and sets LDAPURI and KRB5CCNAME; TearDown stops it.
// Mode::Kerberos starts the realm first, kinit's the user into the cache and also sets KRB5_CONFIG
// and LDAPSASL_NOCANON, so the platform's searches bind with GSSAPI as KerberosPrincipal.
class Environment final : public ::testing::Environment {
public:
    enum class Mode { Anonymous, Kerberos };
    explicit Environment(Mode mode = Mode::Anonymous) : m_mode(mode) {}
    void SetUp() override;
    void TearDown() override;
    static Environment* instance() { return s_instance; }
    Slapd& slapd() { return *m_slapd; }
    // The realm in the Kerberos mode, else null.
    Realm* realm() { return m_realm.get(); }

private:
    static inline Environment* s_instance = nullptr;
    Mode m_mode;
    std::unique_ptr<Realm> m_realm;
    std::unique_ptr<Slapd> m_slapd;
    std::unique_ptr<QTemporaryDir> m_ccacheDir;
};

} // namespace slapdfixture
