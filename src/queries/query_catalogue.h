#pragma once

#include <QString>
#include <QStringList>

namespace queries {

// Index of the query box.
enum QueryKind {
    MailboxDatabases = 0,
    ServerComponents = 1,
    UserMailboxes = 2,
    MoveRequests = 3,
    MailboxDelegations = 4,
    MoveMonitor = 5,
    ExportMonitor = 6,
};

// The monitors' columns. Both share one shape, so the State decision and the actions read the same
// positions; the first column is the State the console computes, written empty by the script.
namespace monitor_columns {
inline constexpr int State = 0;
inline constexpr int Name = 1; // DisplayName of a move, Name of an export
inline constexpr int Status = 4;
inline constexpr int StatusDetail = 5;
inline constexpr int PercentComplete = 6;
inline constexpr int BytesTransferred = 7;
inline constexpr int LastUpdateTimestamp = 14;
inline constexpr int Message = 15;
inline constexpr int Guid = 16; // ExchangeGuid of a move (its mailbox), RequestGuid of an export
inline constexpr int Count = 17;
} // namespace monitor_columns

// Whether the kind is one of the two monitors.
bool isMonitor(int kind);

// The header of the monitors' second column, which tells a move monitor from an export monitor.
QString monitorSecondHeader(int kind);

// The cmdlets a kind's session must hold, checked before the query (command_check.h): the export
// monitor's come with the "Mailbox Import Export" role only.
QStringList queryNeeds(int kind);

// The entries of the query box, in index order.
QStringList queryKindNames();

// What a query body may contain.
struct QueryInputs {
    int kind = -1;
    QString server; // the server box's text; must be a host name (it stands unquoted)
    QString ou;     // the OU box's text, a distinguished name, or empty
    bool allServers = false;
    QString userDomain;
    QString tmpDir; // the folder the result file goes to, with a trailing separator
};

// The body of the query for the kind and scope, or empty text for a kind outside the seven.
// Values inside double-quoted pieces are escaped, so ordinary values give the plain text.
QString composeQuery(const QueryInputs& inputs);

// The header the first column of each kind's result carries; it identifies the kind of a loaded result.
QString firstColumnHeader(int kind);

// Which scope controls the query kind leaves usable, and whether it empties the OU box.
struct ScopeRules {
    bool serverBox = false;
    bool allServersBox = false;
    bool ouBox = false; // the OU box and its tree button
    bool clearOu = false;
};
ScopeRules scopeRules(int kind, const QString& ouText);

// The DNS domain of the signed-in user: the text after the first "@" of the principal name (the
// whole name when it has none), at most 100 characters.
QString userDomainFromPrincipal(const QString& principal);

// The signed-in user's domain as the directory knows it: the DNS domain of the NameDnsDomain form
// ("corp.contoso.local\jsmith", the text before the backslash) when it names one, else
// userDomainFromPrincipal. A principal name may carry an alternative suffix (jsmith@contoso.com in
// corp.contoso.local) that no domain controller answers for. At most 100 characters.
QString userDomain(const QString& dnsDomainName, const QString& principal);

} // namespace queries
