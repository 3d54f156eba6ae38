#include "slapd_fixture.h"

#include "test_env.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

namespace slapdfixture {

namespace {

QString startScript()
{
    return testenv::sourceDir() + QStringLiteral("/tools/directory/start-slapd");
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

} // namespace

int freePort()
{
    // A random high port; slapd refuses to start on a taken one and the caller then tries another.
    return int(QRandomGenerator::global()->bounded(20000, 60000));
}

Slapd::Slapd(const QStringList& extraLdif)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return;
    }
    // A taken port makes slapd fail to start; another port then helps.
    for (int attempt = 0; attempt < 5 && !running(); ++attempt) {
        m_port = freePort();
        QProcess start;
        start.setProcessChannelMode(QProcess::SeparateChannels);
        start.start(startScript(), QStringList{m_dir.path(), QString::number(m_port)} + extraLdif);
        if (!start.waitForFinished(60000)) {
            start.kill();
            start.waitForFinished();
            m_error = QStringLiteral("start-slapd did not finish");
            continue;
        }
        const QString out = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
        if (start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0) {
            m_error = QStringLiteral("start-slapd failed: ") + QString::fromUtf8(start.readAllStandardError());
            continue;
        }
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

void Slapd::stop()
{
    if (m_pid <= 0)
        return;
    signal(m_pid, QStringLiteral("TERM"));
    QDeadlineTimer deadline(10000);
    while (!processGone(m_pid) && !deadline.hasExpired())
        QThread::msleep(20);
    if (!processGone(m_pid))
        signal(m_pid, QStringLiteral("KILL"));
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
    m_slapd = std::make_unique<Slapd>();
    ASSERT_TRUE(m_slapd->running()) << m_slapd->error().toStdString();
    m_ccacheDir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_ccacheDir->isValid());
    QString error;
    const QString cache = writeCredentialCache(m_ccacheDir->filePath(QStringLiteral("cc")), Principal, &error);
    ASSERT_FALSE(cache.isEmpty()) << error.toStdString();
    qputenv("LDAPURI", m_slapd->uri().toUtf8());
    qputenv("KRB5CCNAME", cache.toUtf8());
}

void Environment::TearDown()
{
    m_slapd.reset();
    m_ccacheDir.reset();
    qunsetenv("LDAPURI");
    qunsetenv("KRB5CCNAME");
    s_instance = nullptr;
}

} // namespace slapdfixture
