#include "directory_client.h"

#include <krb5.h>
#include <ldap.h>

#include <ctime>
#include <memory>

namespace platform {

namespace {

constexpr int PageSize = 500;

// A directory that refuses anonymous work, as Active Directory does, answers with one of these;
// the reason is then the missing ticket, not the server.
bool refusesAnonymous(int rc)
{
    return rc == LDAP_OPERATIONS_ERROR || rc == LDAP_STRONG_AUTH_REQUIRED || rc == LDAP_INAPPROPRIATE_AUTH ||
           rc == LDAP_INSUFFICIENT_ACCESS || rc == LDAP_UNWILLING_TO_PERFORM;
}

QString ldapError(const char* what, int rc, bool anonymous = false)
{
    QString text = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(ldap_err2string(rc)));
    if (anonymous && refusesAnonymous(rc))
        text += QStringLiteral(" (bound anonymously: the Kerberos credential cache holds no valid ticket)");
    return text;
}

// True when the default credential cache holds a ticket that has not expired, so a GSSAPI bind can
// work. A cache holding only a principal (no tickets) gives false.
bool haveKerberosTicket()
{
    krb5_context context = nullptr;
    if (krb5_init_context(&context) != 0)
        return false;
    bool found = false;
    krb5_ccache cache = nullptr;
    if (krb5_cc_default(context, &cache) == 0) {
        krb5_cc_cursor cursor = nullptr;
        if (krb5_cc_start_seq_get(context, cache, &cursor) == 0) {
            krb5_creds creds;
            const krb5_timestamp now = krb5_timestamp(std::time(nullptr));
            while (!found && krb5_cc_next_cred(context, cache, &cursor, &creds) == 0) {
                if (!krb5_is_config_principal(context, creds.server) && creds.times.endtime > now)
                    found = true;
                krb5_free_cred_contents(context, &creds);
            }
            krb5_cc_end_seq_get(context, cache, &cursor);
        }
        krb5_cc_close(context, cache);
    }
    krb5_free_context(context);
    return found;
}

// GSSAPI needs no answers from the user; a ticket is all it uses.
int saslNoInteraction(LDAP*, unsigned, void*, void*)
{
    return LDAP_SUCCESS;
}

bool isHostAndPort(const QString& server)
{
    if (server.isEmpty())
        return false;
    for (const QChar c : server) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
                        c == u'.' || c == u'_' || c == u':';
        if (!ok)
            return false;
    }
    return true;
}

// The configured default: LDAPURI read now (so a change in the environment counts), else what
// libldap took from ldap.conf and the environment at its start.
QString configuredDefaultUri()
{
    const QString fromEnvironment = qEnvironmentVariable("LDAPURI").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    char* uri = nullptr;
    QString result;
    if (ldap_get_option(nullptr, LDAP_OPT_URI, &uri) == LDAP_OPT_SUCCESS && uri) {
        result = QString::fromUtf8(uri).trimmed();
        ldap_memfree(uri);
    }
    return result;
}

QString presentDn(const char* dn)
{
    LDAPDN parsed = nullptr;
    if (ldap_str2dn(dn, &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS || !parsed)
        return QString::fromUtf8(dn);
    QList<DnRdn> rdns;
    for (int i = 0; parsed[i]; ++i) {
        DnRdn rdn;
        for (int j = 0; parsed[i][j]; ++j) {
            const LDAPAVA* ava = parsed[i][j];
            rdn.append({QString::fromUtf8(ava->la_attr.bv_val, qsizetype(ava->la_attr.bv_len)),
                        QString::fromUtf8(ava->la_value.bv_val, qsizetype(ava->la_value.bv_len))});
        }
        rdns.append(rdn);
    }
    ldap_dnfree(parsed);
    return adDistinguishedName(rdns);
}

struct LdapDeleter {
    void operator()(LDAP* ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};
struct MessageDeleter {
    void operator()(LDAPMessage* m) const { ldap_msgfree(m); }
};
using LdapHandle = std::unique_ptr<LDAP, LdapDeleter>;
using Message = std::unique_ptr<LDAPMessage, MessageDeleter>;

void readEntries(LDAP* ld, LDAPMessage* result, std::vector<DirectoryEntry>& out)
{
    for (LDAPMessage* e = ldap_first_entry(ld, result); e; e = ldap_next_entry(ld, e)) {
        DirectoryEntry entry;
        if (char* dn = ldap_get_dn(ld, e)) {
            entry.dn = presentDn(dn);
            ldap_memfree(dn);
        }
        BerElement* ber = nullptr;
        for (char* a = ldap_first_attribute(ld, e, &ber); a; a = ldap_next_attribute(ld, e, ber)) {
            DirectoryAttribute attribute;
            attribute.name = QString::fromUtf8(a);
            if (berval** values = ldap_get_values_len(ld, e, a)) {
                for (int i = 0; values[i]; ++i)
                    attribute.values << QString::fromUtf8(values[i]->bv_val, qsizetype(values[i]->bv_len));
                ldap_value_free_len(values);
            }
            entry.attributes.append(attribute);
            ldap_memfree(a);
        }
        if (ber)
            ber_free(ber, 0);
        out.push_back(std::move(entry));
    }
}

// The base when only a server is named: its defaultNamingContext, or its only naming context.
QString rootDseBase(LDAP* ld, timeval* timeout, bool anonymous, QString& error)
{
    char defaultNc[] = "defaultNamingContext";
    char namingContexts[] = "namingContexts";
    char* attrs[] = {defaultNc, namingContexts, nullptr};
    LDAPMessage* raw = nullptr;
    const int rc =
        ldap_search_ext_s(ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", attrs, 0, nullptr, nullptr, timeout, 1, &raw);
    Message result(raw);
    if (rc != LDAP_SUCCESS) {
        error = ldapError("reading the root DSE", rc, anonymous);
        return {};
    }
    std::vector<DirectoryEntry> entries;
    readEntries(ld, result.get(), entries);
    QStringList contexts;
    for (const DirectoryEntry& entry : entries) {
        for (const DirectoryAttribute& a : entry.attributes) {
            if (a.name.compare(u"defaultNamingContext", Qt::CaseInsensitive) == 0 && !a.values.isEmpty())
                return a.values.first();
            if (a.name.compare(u"namingContexts", Qt::CaseInsensitive) == 0)
                contexts << a.values;
        }
    }
    if (contexts.size() == 1)
        return contexts.first();
    error = QStringLiteral("the server's root DSE names no default naming context");
    return {};
}

} // namespace

DirectoryReply searchDirectory(const DirectorySearch& search)
{
    DirectoryReply reply;

    QString uri;
    if (search.useDefaultServer)
        uri = configuredDefaultUri();
    if (uri.isEmpty()) {
        if (!isHostAndPort(search.server)) {
            reply.error = search.server.isEmpty()
                              ? QStringLiteral("no directory server is named and no default LDAP server is configured")
                              : QStringLiteral("not a directory server name: %1").arg(search.server);
            return reply;
        }
        uri = QStringLiteral("ldap://") + search.server;
    }

    LDAP* raw = nullptr;
    int rc = ldap_initialize(&raw, uri.toUtf8().constData());
    LdapHandle ld(raw);
    if (rc != LDAP_SUCCESS || !ld) {
        reply.error = ldapError("connecting to the directory", rc);
        return reply;
    }

    const int version = LDAP_VERSION3;
    timeval connectTimeout{search.connectTimeoutSeconds, 0};
    timeval operationTimeout{search.operationTimeoutSeconds, 0};
    const int timeLimit = search.operationTimeoutSeconds;
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld.get(), LDAP_OPT_NETWORK_TIMEOUT, &connectTimeout);
    ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &operationTimeout);
    ldap_set_option(ld.get(), LDAP_OPT_TIMELIMIT, &timeLimit);
    // Referrals to other servers are not chased: they would bind anonymously elsewhere.
    ldap_set_option(ld.get(), LDAP_OPT_REFERRALS, LDAP_OPT_OFF);

    const bool anonymous = !haveKerberosTicket();
    if (!anonymous) {
        rc = ldap_sasl_interactive_bind_s(ld.get(), nullptr, "GSSAPI", nullptr, nullptr, LDAP_SASL_QUIET,
                                          saslNoInteraction, nullptr);
    } else {
        berval noPassword{0, nullptr};
        rc = ldap_sasl_bind_s(ld.get(), nullptr, LDAP_SASL_SIMPLE, &noPassword, nullptr, nullptr, nullptr);
    }
    if (rc != LDAP_SUCCESS) {
        reply.error = ldapError("binding to the directory", rc, anonymous);
        return reply;
    }

    QString base = search.base;
    if (base.isEmpty()) {
        base = rootDseBase(ld.get(), &operationTimeout, anonymous, reply.error);
        if (!reply.ok())
            return reply;
    }

    QList<QByteArray> attributeNames;
    for (const QString& a : search.attributes)
        attributeNames << a.toUtf8();
    std::vector<char*> attrs;
    for (QByteArray& a : attributeNames)
        attrs.push_back(a.data());
    char noAttributes[] = LDAP_NO_ATTRS;
    if (attrs.empty())
        attrs.push_back(noAttributes);
    attrs.push_back(nullptr);

    const QByteArray baseUtf8 = base.toUtf8();
    const QByteArray filterUtf8 = search.filter.toUtf8();

    // Paged, so a server's size limit does not cut a large result short. The control is not
    // critical: a server without paging answers in one go.
    berval* cookie = nullptr;
    for (;;) {
        LDAPControl* page = nullptr;
        rc = ldap_create_page_control(ld.get(), PageSize, cookie, 0, &page);
        if (cookie) {
            ber_bvfree(cookie);
            cookie = nullptr;
        }
        if (rc != LDAP_SUCCESS) {
            reply.error = ldapError("preparing the search", rc);
            return reply;
        }
        LDAPControl* controls[] = {page, nullptr};
        LDAPMessage* rawResult = nullptr;
        rc = ldap_search_ext_s(ld.get(), baseUtf8.constData(), LDAP_SCOPE_SUBTREE, filterUtf8.constData(), attrs.data(),
                               0, controls, nullptr, &operationTimeout, LDAP_NO_LIMIT, &rawResult);
        ldap_control_free(page);
        Message result(rawResult);
        if (result)
            readEntries(ld.get(), result.get(), reply.entries);
        if (rc != LDAP_SUCCESS) {
            reply.error = ldapError("searching the directory", rc, anonymous);
            return reply;
        }

        int resultCode = LDAP_SUCCESS;
        LDAPControl** serverControls = nullptr;
        rc = ldap_parse_result(ld.get(), result.get(), &resultCode, nullptr, nullptr, nullptr, &serverControls, 0);
        if (rc != LDAP_SUCCESS || resultCode != LDAP_SUCCESS) {
            if (serverControls)
                ldap_controls_free(serverControls);
            reply.error = ldapError("searching the directory", rc != LDAP_SUCCESS ? rc : resultCode, anonymous);
            return reply;
        }
        LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, serverControls, nullptr);
        bool more = false;
        if (response) {
            ber_int_t estimate = 0;
            berval next{0, nullptr};
            if (ldap_parse_pageresponse_control(ld.get(), response, &estimate, &next) == LDAP_SUCCESS) {
                if (next.bv_len > 0) {
                    cookie = ber_bvdup(&next);
                    more = cookie != nullptr;
                }
                ber_memfree(next.bv_val);
            }
        }
        if (serverControls)
            ldap_controls_free(serverControls);
        if (!more)
            return reply;
    }
}

} // namespace platform
