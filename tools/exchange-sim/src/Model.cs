using System.Text.Json;
using System.Text.Json.Serialization;

namespace ExchangeSim;

// The organisation as it is kept on disk. Field names are the JSON names (camelCase);
// null fields are left out of the file so that large generated organisations stay small.

public sealed class OrgState
{
    public string Organization { get; set; } = "Corp";
    public string Domain { get; set; } = "";
    public string NetBiosName { get; set; } = "";
    public string DomainController { get; set; } = "";
    // The management roles of the administrator who opens the session; some commands need one.
    public List<string> AdministratorRoles { get; set; } = new();
    // Parameters that the administrator's roles leave out of a command they grant, each as
    // "Cmdlet -Parameter" (a custom role made with Remove-ManagementRoleEntry -Parameters).
    public List<string>? ParametersNotGranted { get; set; }
    public List<string> OrganizationalUnits { get; set; } = new();
    public List<ServerRec> Servers { get; set; } = new();
    public List<DatabaseRec> Databases { get; set; } = new();
    public List<MailboxRec> Mailboxes { get; set; } = new();
    public List<DisconnectedRec> DisconnectedMailboxes { get; set; } = new();
    // Mailboxes the store holds for Exchange itself: per-database system and health mailboxes,
    // arbitration and discovery mailboxes.
    public List<SystemMailboxRec> SystemMailboxes { get; set; } = new();
    public List<PermissionRec> Permissions { get; set; } = new();
    public List<MoveRequestRec> MoveRequests { get; set; } = new();
    public List<ExportRequestRec> ExportRequests { get; set; } = new();
}

public sealed class ServerRec
{
    public string Name { get; set; } = "";
    // The server's own DNS host name (dnsHostName); may lie outside the AD domain's DNS suffix.
    public string Fqdn { get; set; } = "";
    public string AdminDisplayVersion { get; set; } = "Version 15.2 (Build 1544.4)";
    public string Edition { get; set; } = "Enterprise";
    public string Site { get; set; } = "";
    public DateTime? WhenCreated { get; set; }
    public List<ComponentRec> Components { get; set; } = new();
}

// A server component's state as each requester (HealthApi, Maintenance, Sidelined, Functional,
// Deployment) last set it. No entry, or only Active ones, means Active.
public sealed class ComponentRec
{
    public string Component { get; set; } = "";
    public List<RequesterStateRec>? Requesters { get; set; }
}

public sealed class RequesterStateRec
{
    public string Requester { get; set; } = "";
    public string State { get; set; } = "Active";
    public DateTime? Timestamp { get; set; }
}

public sealed class DatabaseRec
{
    public string Name { get; set; } = "";
    public string Server { get; set; } = "";
    public string EdbFilePath { get; set; } = "";
    public string? LogFolderPath { get; set; }
    public long DatabaseSize { get; set; }
    public long AvailableNewMailboxSpace { get; set; }
    public bool Mounted { get; set; } = true;
    // Logs the database needs to mount are missing: mounting it loses data, and Mount-Database asks first.
    public bool MissingLogs { get; set; }
    public bool MountAtStartup { get; set; } = true;
    public bool CircularLoggingEnabled { get; set; }
    public DateTime? WhenCreated { get; set; }
    public DateTime? LastFullBackup { get; set; }
    public DateTime? LastIncrementalBackup { get; set; }
    public DateTime? LastDifferentialBackup { get; set; }
    public int DeletedItemRetentionDays { get; set; } = 14;
    // Byte counts; null means Unlimited.
    public long? IssueWarningQuota { get; set; }
    public long? ProhibitSendQuota { get; set; }
    public long? ProhibitSendReceiveQuota { get; set; }
    public string ExchangeVersion { get; set; } = "0.10 (14.0.100.0)";
}

public sealed class ArchiveRec
{
    public string Guid { get; set; } = "";
    public string Database { get; set; } = "";
    public long ItemCount { get; set; }
    public long Size { get; set; }
    public DateTime? LastLogon { get; set; }
}

public sealed class MailboxRec
{
    // The mailbox's ExchangeGuid, which statistics report as MailboxGuid.
    public string Guid { get; set; } = "";
    public string DisplayName { get; set; } = "";
    // Common name of the user object; the display name when absent.
    public string? Name { get; set; }
    public string Alias { get; set; } = "";
    public string Ou { get; set; } = "";
    public string Database { get; set; } = "";
    public long ItemCount { get; set; }
    public long Size { get; set; }
    public DateTime? LastLogon { get; set; }
    public DateTime? Created { get; set; }
    public ArchiveRec? Archive { get; set; }

    [JsonIgnore] public string CommonName => Name ?? DisplayName;

    // The store creates a mailbox at its first logon or delivery; before that it has no statistics.
    [JsonIgnore] public bool InStore => LastLogon is not null || ItemCount > 0 || Size > 0;
}

public sealed class SystemMailboxRec
{
    public string Guid { get; set; } = "";
    public string DisplayName { get; set; } = "";
    public string Database { get; set; } = "";
    // MailboxTypeDetail: SystemMailbox, ArbitrationMailbox, DiscoveryMailbox, MonitoringMailbox.
    public string Kind { get; set; } = "SystemMailbox";
    public long ItemCount { get; set; }
    public long Size { get; set; }
    public DateTime? LastLogon { get; set; }
}

public sealed class DisconnectedRec
{
    public string Guid { get; set; } = "";
    public string DisplayName { get; set; } = "";
    public string Database { get; set; } = "";
    public string DisconnectReason { get; set; } = "Disabled";
    public DateTime? DisconnectDate { get; set; }
    public long ItemCount { get; set; }
    public long Size { get; set; }
    public DateTime? LastLogon { get; set; }
    public bool IsArchive { get; set; }
}

public sealed class PermissionRec
{
    public string Mailbox { get; set; } = "";
    public string User { get; set; } = "";
    public List<string> AccessRights { get; set; } = new() { "FullAccess" };
    public bool IsInherited { get; set; }
    public bool Deny { get; set; }
}

// What move and export requests share: the Mailbox Replication service's progress and the
// request's own settings.
public abstract class RequestRec
{
    public string Status { get; set; } = "Queued";
    // Set while the request stalls or after it failed; otherwise derived from Status.
    public string? StatusDetail { get; set; }
    public int PercentComplete { get; set; }
    public string? BatchName { get; set; }
    // Absent: 0, Exchange's default; -1: Unlimited.
    public int? BadItemLimit { get; set; }
    public int? LargeItemLimit { get; set; }
    // Null: the share of the mailbox's size and item count that PercentComplete stands for.
    public long? BytesTransferred { get; set; }
    public long? ItemsTransferred { get; set; }
    [JsonIgnore(Condition = JsonIgnoreCondition.WhenWritingDefault)] public int BadItemsEncountered { get; set; }
    [JsonIgnore(Condition = JsonIgnoreCondition.WhenWritingDefault)] public int LargeItemsEncountered { get; set; }
    public DateTime? StartTimestamp { get; set; }
    public DateTime? LastUpdateTimestamp { get; set; }
    public DateTime? SuspendedTimestamp { get; set; }
    public DateTime? FailureTimestamp { get; set; }
    public string? FailureType { get; set; }
    public string? FailureMessage { get; set; }
    // An informational message (a stall's), shown while no failure or suspend comment is.
    public string? Message { get; set; }
    public string? SuspendComment { get; set; }
    [JsonIgnore(Condition = JsonIgnoreCondition.WhenWritingDefault)] public bool SuspendWhenReadyToComplete { get; set; }
    // How the request moves on between calls of its statistics cmdlet; none: it does not move.
    public ProgressRec? Progress { get; set; }
    // The request's report: one entry a line, oldest first.
    public List<string>? Report { get; set; }
}

// Progress counted in calls of Get-MoveRequestStatistics / Get-MailboxExportRequestStatistics for
// the request, so tests see the same steps on every run.
public sealed class ProgressRec
{
    // Percent gained by each call while the request runs; 0 keeps it where it is (a stuck request).
    public int PercentPerCall { get; set; }
    // A stall that begins once PercentComplete reaches StallAtPercent and lasts StallCalls calls
    // (null: until the request is suspended or removed), with Exchange's StatusDetail and message.
    public int? StallAtPercent { get; set; }
    public int? StallCalls { get; set; }
    public string? StallDetail { get; set; }
    public string? StallMessage { get; set; }
    // A failure once PercentComplete reaches FailAtPercent; it strikes once, so a resumed request goes on.
    public int? FailAtPercent { get; set; }
    public string? FailureType { get; set; }
    public string? FailureMessage { get; set; }
    public string? FailureDetail { get; set; }
    public int? BadItemsAtFailure { get; set; }
    // Kept by the simulator: calls seen, calls spent stalled, whether the stall is over.
    public int Calls { get; set; }
    public int StalledCalls { get; set; }
    public bool StallDone { get; set; }
}

public sealed class MoveRequestRec : RequestRec
{
    public string Mailbox { get; set; } = "";
    public string? SourceDatabase { get; set; }
    public string? TargetDatabase { get; set; }
    public string? SourceArchiveDatabase { get; set; }
    public string? TargetArchiveDatabase { get; set; }
    public bool PrimaryOnly { get; set; }
    public bool ArchiveOnly { get; set; }
    public DateTime? QueuedTimestamp { get; set; }
    public DateTime? CompletionTimestamp { get; set; }
    // Removed while the move ran: the Mailbox Replication Service cancels it on its own time, so the
    // request stays visible until then (UTC).
    public DateTime? GoneAt { get; set; }

    [JsonIgnore] public bool Gone => GoneAt is { } t && DateTime.UtcNow >= t;
}

public sealed class ExportRequestRec : RequestRec
{
    public string Name { get; set; } = "MailboxExport";
    public string Mailbox { get; set; } = "";
    public string FilePath { get; set; } = "";
    public bool IsArchive { get; set; }
    public string RequestGuid { get; set; } = "";
    public DateTime? Created { get; set; }
    public DateTime? Completed { get; set; }
}

[JsonSourceGenerationOptions(
    PropertyNamingPolicy = JsonKnownNamingPolicy.CamelCase,
    DefaultIgnoreCondition = JsonIgnoreCondition.WhenWritingNull,
    ReadCommentHandling = JsonCommentHandling.Skip,
    AllowTrailingCommas = true)]
[JsonSerializable(typeof(OrgState))]
internal partial class StateJson : JsonSerializerContext
{
}
