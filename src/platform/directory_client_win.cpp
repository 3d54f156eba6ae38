#include "directory_client.h"

// clang-format off
#include <windows.h>
#include <winldap.h>
#include <winber.h>
// clang-format on

#include <vector>

namespace platform {

namespace {

constexpr ULONG PageSize = 500;

PWSTR wide(const QString& text)
{
    // wchar_t is UTF-16 on Windows; the API takes non-const pointers it does not write through.
    return const_cast<PWSTR>(reinterpret_cast<const wchar_t*>(text.utf16()));
}

QString fromWide(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

QString ldapError(const char* what, ULONG rc)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), fromWide(ldap_err2stringW(rc)));
}

struct Connection {
    LDAP* ld = nullptr;
    ~Connection()
    {
        if (ld)
            ldap_unbind(ld);
    }
};

void readEntries(LDAP* ld, LDAPMessage* result, std::vector<DirectoryEntry>& out)
{
    for (LDAPMessage* e = ldap_first_entry(ld, result); e; e = ldap_next_entry(ld, e)) {
        DirectoryEntry entry;
        if (PWSTR dn = ldap_get_dnW(ld, e)) {
            entry.dn = fromWide(dn); // Active Directory's own string form
            ldap_memfreeW(dn);
        }
        BerElement* ber = nullptr;
        for (PWSTR a = ldap_first_attributeW(ld, e, &ber); a; a = ldap_next_attributeW(ld, e, ber)) {
            DirectoryAttribute attribute;
            attribute.name = fromWide(a);
            if (berval** values = ldap_get_values_lenW(ld, e, a)) {
                for (ULONG i = 0; values[i]; ++i)
                    attribute.values << QString::fromUtf8(values[i]->bv_val, qsizetype(values[i]->bv_len));
                ldap_value_free_len(values);
            }
            entry.attributes.append(attribute);
            ldap_memfreeW(a);
        }
        if (ber)
            ber_free(ber, 0);
        out.push_back(std::move(entry));
    }
}

} // namespace

DirectoryReply searchDirectory(const DirectorySearch& search)
{
    DirectoryReply reply;

    // No host: the locator finds a domain controller of the signed-in user's domain. A domain name
    // is located the same way; any other name is a host.
    const QString host = search.useDefaultServer ? QString() : search.server;
    Connection c;
    c.ld = ldap_initW(host.isEmpty() ? nullptr : wide(host), LDAP_PORT);
    if (!c.ld) {
        reply.error = ldapError("connecting to the directory", LdapGetLastError());
        return reply;
    }
    ULONG version = LDAP_VERSION3;
    ULONG timeLimit = ULONG(search.operationTimeoutSeconds);
    ldap_set_optionW(c.ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_optionW(c.ld, LDAP_OPT_TIMELIMIT, &timeLimit);
    ldap_set_optionW(c.ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);

    l_timeval connectTimeout{search.connectTimeoutSeconds, 0};
    ULONG rc = ldap_connect(c.ld, &connectTimeout);
    if (rc != LDAP_SUCCESS) {
        reply.error = ldapError("connecting to the directory", rc);
        return reply;
    }
    // Negotiate with no credentials binds as the signed-in user.
    rc = ldap_bind_sW(c.ld, nullptr, nullptr, LDAP_AUTH_NEGOTIATE);
    if (rc != LDAP_SUCCESS) {
        reply.error = ldapError("binding to the directory", rc);
        return reply;
    }

    l_timeval operationTimeout{search.operationTimeoutSeconds, 0};
    QString base = search.base;
    if (base.isEmpty()) {
        wchar_t defaultNc[] = L"defaultNamingContext";
        PWSTR attrs[] = {defaultNc, nullptr};
        LDAPMessage* root = nullptr;
        rc = ldap_search_ext_sW(c.ld, const_cast<PWSTR>(L""), LDAP_SCOPE_BASE, const_cast<PWSTR>(L"(objectClass=*)"),
                                attrs, 0, nullptr, nullptr, &operationTimeout, 1, &root);
        if (rc == LDAP_SUCCESS) {
            std::vector<DirectoryEntry> entries;
            readEntries(c.ld, root, entries);
            for (const auto& entry : entries)
                for (const auto& a : entry.attributes)
                    if (!a.values.isEmpty())
                        base = a.values.first();
        }
        if (root)
            ldap_msgfree(root);
        if (base.isEmpty()) {
            reply.error = rc != LDAP_SUCCESS ? ldapError("reading the root DSE", rc)
                                             : QStringLiteral("the server's root DSE names no default naming context");
            return reply;
        }
    }

    std::vector<PWSTR> attrs;
    for (const QString& a : search.attributes)
        attrs.push_back(wide(a));
    wchar_t noAttributes[] = L"1.1";
    if (attrs.empty())
        attrs.push_back(noAttributes);
    attrs.push_back(nullptr);

    // Paged, as a domain controller returns at most MaxPageSize entries otherwise.
    PLDAPSearch pages = ldap_search_init_pageW(c.ld, wide(base), LDAP_SCOPE_SUBTREE, wide(search.filter), attrs.data(),
                                               0, nullptr, nullptr, timeLimit, 0, nullptr);
    if (!pages) {
        reply.error = ldapError("searching the directory", LdapGetLastError());
        return reply;
    }
    for (;;) {
        LDAPMessage* page = nullptr;
        ULONG total = 0;
        rc = ldap_get_next_page_s(c.ld, pages, &operationTimeout, PageSize, &total, &page);
        if (page) {
            readEntries(c.ld, page, reply.entries);
            ldap_msgfree(page);
        }
        if (rc == LDAP_NO_RESULTS_RETURNED)
            break;
        if (rc != LDAP_SUCCESS) {
            reply.error = ldapError("searching the directory", rc);
            break;
        }
    }
    ldap_search_abandon_page(c.ld, pages);
    return reply;
}

} // namespace platform
