#include "slapd_fixture.h"

#include "test_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace slapdfixture {

namespace {

QString startScript()
{
    return testenv::sourceDir() + QStringLiteral("/tools/directory/start-slapd");
}

QString realmScript()
{
    return testenv::sourceDir() + QStringLiteral("/tools/directory/start-realm");
}

QString ccacheWriter()
{
    return testenv::binaryDir() + QStringLiteral("/tools/directory/velmaro-write-ccache");
}

// Gone, or a zombie waiting for a parent that may never reap it.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}

void signal(qint64 pid, const QString& name)
{
    QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-") + name, QString::number(pid)});
}

// TERM, then KILL if the process is still there after ten seconds.
void stopProcess(qint64 pid)
{
    signal(pid, QStringLiteral("TERM"));
    QDeadlineTimer deadline(10000);
    while (!processGone(pid) && !deadline.hasExpired())
        QThread::msleep(20);
    if (!processGone(pid))
        signal(pid, QStringLiteral("KILL"));
}

// Runs a start script to its end; true when it succeeded, else false with the reason in error.
bool runStartScript(QProcess& start, const QString& script, const QStringList& arguments, QString& error)
{
    start.setProcessChannelMode(QProcess::SeparateChannels);
    start.start(script, arguments);
    const QString name = QFileInfo(script).fileName();
    if (!start.waitForFinished(60000)) {
        start.kill();
        start.waitForFinished();
        error = name + QStringLiteral(" did not finish");
        return false;
    }
    if (start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0) {
        error = name + QStringLiteral(" failed: ") + QString::fromUtf8(start.readAllStandardError());
        return false;
    }
    return true;
}

// The state letter of /proc/PID/stat (R, S, T, Z, ...), or 0 when the process is gone.
char processState(qint64 pid)
{
    const QByteArray line = testenv::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

// The inode of the socket listening on 127.0.0.1:port, from /proc/net/tcp; 0 when none listens.
QByteArray listeningInode(int port)
{
    const QByteArray local = QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : testenv::readAll(QStringLiteral("/proc/net/tcp")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st ... inode (field 9); st 0A is LISTEN.
        if (fields.size() > 9 && fields[1] == local && fields[3] == "0A")
            return fields[9];
    }
    return {};
}

bool holdsSocket(qint64 pid, const QByteArray& inode)
{
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    const QString target = QStringLiteral("socket:[%1]").arg(QString::fromLatin1(inode));
    for (const QString& fd : QDir(fdDir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fdDir + QLatin1Char('/') + fd).endsWith(target))
            return true;
    return false;
}

enum class Probe { Refused, Answered, Silent };

// Connects to 127.0.0.1:port, sends an anonymous LDAP bind and waits up to waitMs for any answer.
Probe probeLdap(int port, int waitMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Probe::Refused;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Probe result = Probe::Refused;
    // BindRequest, message id 1, version 3, empty name, empty simple password.
    static constexpr unsigned char bind[] = {0x30, 0x0C, 0x02, 0x01, 0x01, 0x60, 0x07,
                                             0x02, 0x01, 0x03, 0x04, 0x00, 0x80, 0x00};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, bind, sizeof bind, MSG_NOSIGNAL) == ssize_t(sizeof bind)) {
        pollfd p{fd, POLLIN, 0};
        char byte = 0;
        result = ::poll(&p, 1, waitMs) > 0 && ::recv(fd, &byte, 1, 0) == 1 ? Probe::Answered : Probe::Silent;
    }
    ::close(fd);
    return result;
}

} // namespace

int freePort()
{
    // A random high port; slapd refuses to start on a taken one and the caller then tries another.
    return int(QRandomGenerator::global()->bounded(20000, 60000));
}

Realm::Realm()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return;
    }
    // A taken port makes the KDC fail to start; another port then helps.
    for (int attempt = 0; attempt < 5 && !running(); ++attempt) {
        QProcess start;
        if (!runStartScript(start, realmScript(), {m_dir.path(), QString::number(freePort())}, m_error))
            continue;
        const qint64 pid = testenv::readAll(m_dir.filePath(QStringLiteral("krb5kdc.pid"))).trimmed().toLongLong();
        if (pid <= 0) {
            m_error = QStringLiteral("krb5kdc wrote no pid file");
            continue;
        }
        m_pid = pid;
        m_error.clear();
    }
}

Realm::~Realm()
{
    stop();
}

void Realm::stop()
{
    if (m_pid > 0)
        stopProcess(m_pid);
    m_pid = 0;
}

QString Realm::kinit(const QString& path, const QString& lifetime, QString* error) const
{
    QProcess kinit;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KRB5_CONFIG"), krb5Config());
    kinit.setProcessEnvironment(environment);
    kinit.setProcessChannelMode(QProcess::MergedChannels);
    const QString name = QStringLiteral("FILE:") + path;
    QStringList arguments{QStringLiteral("-c"), name, QStringLiteral("-k"), QStringLiteral("-t"),
                          m_dir.filePath(QStringLiteral("user.keytab"))};
    if (!lifetime.isEmpty())
        arguments << QStringLiteral("-l") << lifetime;
    kinit.start(QStringLiteral("kinit"), arguments << KerberosPrincipal);
    if (!kinit.waitForFinished(30000) || kinit.exitStatus() != QProcess::NormalExit || kinit.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("kinit failed: ") + QString::fromUtf8(kinit.readAll()) + kinit.errorString();
        return {};
    }
    return name;
}

Slapd::Slapd(const QStringList& extraLdif, const Realm* realm)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return;
    }
    // A taken port makes slapd fail to start; another port then helps.
    for (int attempt = 0; attempt < 5 && !running(); ++attempt) {
        m_port = freePort();
        QProcess start;
        if (realm) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("VELMARO_SLAPD_REALM"), realm->dir());
            start.setProcessEnvironment(environment);
        }
        if (!runStartScript(start, startScript(), QStringList{m_dir.path(), QString::number(m_port)} + extraLdif,
                            m_error))
            continue;
        const QString out = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
        const qint64 pid = testenv::readAll(m_dir.path() + QStringLiteral("/slapd.pid")).trimmed().toLongLong();
        if (pid <= 0) {
            m_error = QStringLiteral("slapd wrote no pid file");
            continue;
        }
        m_pid = pid;
        m_uri = out;
        m_error.clear();
    }
}

Slapd::~Slapd()
{
    stop();
}

bool Slapd::freeze(QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_pid <= 0)
        return fail(QStringLiteral("slapd is not running"));
    // The pid file slapd writes after detaching, and the process it names is this folder's slapd.
    const qint64 pid = testenv::readAll(m_dir.path() + QStringLiteral("/slapd.pid")).trimmed().toLongLong();
    if (pid != m_pid)
        return fail(QStringLiteral("slapd.pid names %1, not %2").arg(pid).arg(m_pid));
    if (!testenv::readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(m_dir.path().toUtf8()))
        return fail(QStringLiteral("process %1 is not the slapd of %2").arg(pid).arg(m_dir.path()));
    if (probeLdap(m_port, 5000) != Probe::Answered)
        return fail(QStringLiteral("slapd does not answer on port %1").arg(m_port));
    const QByteArray inode = listeningInode(m_port);
    if (inode.isEmpty() || !holdsSocket(pid, inode))
        return fail(QStringLiteral("the socket listening on port %1 is not held by slapd %2").arg(m_port).arg(pid));
    signal(pid, QStringLiteral("STOP"));
    m_frozen = true;
    // The stop takes effect asynchronously; wait until every thread is stopped.
    QDeadlineTimer deadline(5000);
    while (processState(pid) != 'T' && !deadline.hasExpired())
        QThread::msleep(10);
    if (processState(pid) != 'T')
        return fail(QStringLiteral("slapd %1 did not stop").arg(pid));
    switch (probeLdap(m_port, 500)) {
    case Probe::Silent:
        return true;
    case Probe::Answered:
        return fail(QStringLiteral("something still answers on port %1 with slapd %2 stopped").arg(m_port).arg(pid));
    case Probe::Refused:
        break;
    }
    return fail(QStringLiteral("port %1 refuses connections with slapd %2 stopped").arg(m_port).arg(pid));
}

void Slapd::thaw()
{
    if (m_frozen && m_pid > 0)
        signal(m_pid, QStringLiteral("CONT"));
    m_frozen = false;
}

void Slapd::stop()
{
    if (m_pid <= 0)
        return;
    thaw(); // a stopped process would not act on TERM
    stopProcess(m_pid);
    m_pid = 0;
}

QString writeCredentialCache(const QString& path, const QString& principal, QString* error)
{
    const QString name = QStringLiteral("FILE:") + path;
    QProcess writer;
    writer.start(ccacheWriter(), {name, principal});
    if (!writer.waitForFinished(10000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("velmaro-write-ccache failed: ") +
                     QString::fromUtf8(writer.readAllStandardError()) + writer.errorString();
        return {};
    }
    return name;
}

void Environment::SetUp()
{
    s_instance = this;
    if (m_mode == Mode::Kerberos) {
        m_realm = std::make_unique<Realm>();
        ASSERT_TRUE(m_realm->running()) << m_realm->error().toStdString();
    }
    m_slapd = std::make_unique<Slapd>(QStringList{}, m_realm.get());
    ASSERT_TRUE(m_slapd->running()) << m_slapd->error().toStdString();
    m_ccacheDir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_ccacheDir->isValid());
    QString error;
    const QString path = m_ccacheDir->filePath(QStringLiteral("cc"));
    const QString cache = m_realm ? m_realm->kinit(path, {}, &error) : writeCredentialCache(path, Principal, &error);
    ASSERT_FALSE(cache.isEmpty()) << error.toStdString();
    qputenv("LDAPURI", m_slapd->uri().toUtf8());
    qputenv("KRB5CCNAME", cache.toUtf8());
    if (m_realm) {
        qputenv("KRB5_CONFIG", m_realm->krb5Config().toUtf8());
        // libldap reads this once, at its first use: the service is named by the URI's host.
        qputenv("LDAPSASL_NOCANON", "on");
    }
}

void Environment::TearDown()
{
    m_slapd.reset();
    m_ccacheDir.reset();
    qunsetenv("LDAPURI");
    qunsetenv("KRB5CCNAME");
    if (m_realm) {
        m_realm.reset();
        qunsetenv("KRB5_CONFIG");
        qunsetenv("LDAPSASL_NOCANON");
    }
    s_instance = nullptr;
}

} // namespace slapdfixture
