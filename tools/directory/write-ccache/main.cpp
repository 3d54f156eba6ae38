// Writes a Kerberos credential cache that holds only a principal and no tickets, so a Linux
// session without a domain controller still has a signed-in user:
//   velmaro-write-ccache FILE:/path/cc jsmith@corp.example.com
#include <krb5.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CCACHE PRINCIPAL\n", argv[0]);
        return 2;
    }
    krb5_context context = nullptr;
    if (krb5_init_context(&context) != 0) {
        std::fprintf(stderr, "cannot initialise Kerberos\n");
        return 1;
    }
    int status = 1;
    krb5_ccache cache = nullptr;
    krb5_principal principal = nullptr;
    krb5_error_code rc = krb5_cc_resolve(context, argv[1], &cache);
    if (rc == 0)
        rc = krb5_parse_name(context, argv[2], &principal);
    if (rc == 0)
        rc = krb5_cc_initialize(context, cache, principal);
    if (rc == 0) {
        status = 0;
    } else {
        const char* message = krb5_get_error_message(context, rc);
        std::fprintf(stderr, "%s\n", message);
        krb5_free_error_message(context, message);
    }
    if (principal)
        krb5_free_principal(context, principal);
    if (cache)
        krb5_cc_close(context, cache);
    krb5_free_context(context);
    return status;
}
