namespace ExchangeSim;

// Objects that the Exchange cmdlets write. Property names and casing follow Exchange's own
// objects, because scripts select them by name and Export-Csv writes the names as headers.
//
// They reach the script as a remote session delivers them: deserialized. Strings, numbers,
// Booleans, dates, GUIDs and time spans keep their type; Exchange's own types (sizes, quotas,
// identities, principals) arrive as their text, so $_.TotalItemSize.ToString() works and
// $_.TotalItemSize.Value.ToMB() fails on a null value, as it does against a real server. The
// texts are computed when read, because a query over a large organisation selects few of them.

public interface IHasIdentity
{
    string IdentityText { get; }
}

public sealed class ExchangeServer : IHasIdentity
{
    internal ServerRec Rec = null!;
    public string Name { get; init; } = "";
    public string Domain { get; init; } = "";
    public string Fqdn { get; init; } = "";
    public string Edition { get; init; } = "";
    public string AdminDisplayVersion { get; init; } = "";
    public string ServerRole { get; init; } = "Mailbox";
    public string Site { get; init; } = "";
    public bool IsMailboxServer { get; init; } = true;
    public bool IsClientAccessServer { get; init; } = true;
    public bool IsHubTransportServer { get; init; } = true;
    public string ExchangeVersion { get; init; } = "0.1 (8.0.535.0)";
    public DateTime? WhenCreated { get; init; }
    public string DistinguishedName { get; init; } = "";
    public string Identity { get; init; } = "";
    string IHasIdentity.IdentityText => Name;
    public override string ToString() => Name;
}

public sealed class ServerComponentState : IHasIdentity
{
    public string Identity { get; init; } = "";
    public string ServerFqdn { get; init; } = "";
    public string Component { get; init; } = "";
    public string State { get; init; } = "";
    // Each requester's own entry; the component is Active only when none holds it otherwise.
    public List<ComponentRequesterState> LocalStates { get; init; } = new();
    public List<ComponentRequesterState> RemoteStates { get; init; } = new();
    string IHasIdentity.IdentityText => Identity;
    public override string ToString() => Identity;
}

public sealed class ComponentRequesterState
{
    public string Requester { get; init; } = "";
    public string State { get; init; } = "";
    public DateTime? Timestamp { get; init; }
    // What an entry arrives as in a remote session (the serializer sends its text); Exchange documents
    // no form, so this one is the simulator's.
    public override string ToString() =>
        string.Format(System.Globalization.CultureInfo.InvariantCulture, "[Requester: {0}] [State: {1}] [Timestamp: {2:M/d/yyyy h:mm:ss tt}]", Requester, State, Timestamp);
}

public sealed class MailboxDatabase : IHasIdentity
{
    internal DatabaseRec Rec = null!;
    internal ByteQuantifiedSize? DatabaseSizeValue { get; init; }
    internal ByteQuantifiedSize? AvailableNewMailboxSpaceValue { get; init; }
    internal UnlimitedSize IssueWarningQuotaValue { get; init; } = UnlimitedSize.Unlimited;
    internal UnlimitedSize ProhibitSendQuotaValue { get; init; } = UnlimitedSize.Unlimited;
    internal UnlimitedSize ProhibitSendReceiveQuotaValue { get; init; } = UnlimitedSize.Unlimited;
    public string Name { get; init; } = "";
    public string Identity { get; init; } = "";
    public string Server { get; init; } = "";
    public string ServerName { get; init; } = "";
    public string MasterServerOrAvailabilityGroup { get; init; } = "";
    public string? DatabaseSize => DatabaseSizeValue?.ToString();
    public string? AvailableNewMailboxSpace => AvailableNewMailboxSpaceValue?.ToString();
    public string ExchangeVersion { get; init; } = "";
    public DateTime? WhenCreated { get; init; }
    public string EdbFilePath { get; init; } = "";
    public string? LogFolderPath { get; init; }
    public bool CircularLoggingEnabled { get; init; }
    public bool? Mounted { get; init; }
    public bool MountAtStartup { get; init; }
    public string? MountedOnServer { get; init; }
    public string RpcClientAccessServer { get; init; } = "";
    public TimeSpan DeletedItemRetention { get; init; }
    public DateTime? LastFullBackup { get; init; }
    public DateTime? LastIncrementalBackup { get; init; }
    public DateTime? LastDifferentialBackup { get; init; }
    public string IssueWarningQuota => IssueWarningQuotaValue.ToString();
    public string ProhibitSendQuota => ProhibitSendQuotaValue.ToString();
    public string ProhibitSendReceiveQuota => ProhibitSendReceiveQuotaValue.ToString();
    public bool Recovery { get; init; }
    public string ReplicationType { get; init; } = "None";
    public bool IsMailboxDatabase { get; init; } = true;
    string IHasIdentity.IdentityText => Name;
    public override string ToString() => Name;
}

public sealed class Mailbox : IHasIdentity
{
    internal MailboxRec Rec = null!;
    public string Name { get; init; } = "";
    public string Alias { get; init; } = "";
    public string DisplayName { get; init; } = "";
    public string ServerName { get; init; } = "";
    public string Database { get; init; } = "";
    public string OrganizationalUnit { get; init; } = "";
    public string DistinguishedName { get; init; } = "";
    public string Identity { get; init; } = "";
    public Guid Guid { get; init; }
    public Guid ExchangeGuid { get; init; }
    public Guid ArchiveGuid { get; init; }
    public string? ArchiveDatabase { get; init; }
    public string ArchiveStatus { get; init; } = "None";
    public string ArchiveState { get; init; } = "None";
    public string PrimarySmtpAddress { get; init; } = "";
    public string UserPrincipalName { get; init; } = "";
    public string SamAccountName { get; init; } = "";
    public string WindowsEmailAddress { get; init; } = "";
    public string RecipientType { get; init; } = "UserMailbox";
    public string RecipientTypeDetails { get; init; } = "UserMailbox";
    public bool UseDatabaseQuotaDefaults { get; init; } = true;
    public string IssueWarningQuota { get; init; } = "Unlimited";
    public string ProhibitSendQuota { get; init; } = "Unlimited";
    public string ProhibitSendReceiveQuota { get; init; } = "Unlimited";
    public DateTime? WhenCreated { get; init; }
    public DateTime? WhenMailboxCreated { get; init; }
    public string ExchangeVersion { get; init; } = "0.20 (15.0.0.0)";
    string IHasIdentity.IdentityText => Identity;
    public override string ToString() => Identity;
}

public sealed class MailboxStatistics : IHasIdentity
{
    internal UnlimitedSize TotalItemSizeValue { get; init; } = null!;
    internal UnlimitedSize TotalDeletedItemSizeValue { get; init; } = null!;
    internal UnlimitedSize DatabaseIssueWarningQuotaValue { get; init; } = UnlimitedSize.Unlimited;
    internal UnlimitedSize DatabaseProhibitSendQuotaValue { get; init; } = UnlimitedSize.Unlimited;
    internal UnlimitedSize DatabaseProhibitSendReceiveQuotaValue { get; init; } = UnlimitedSize.Unlimited;
    public string DisplayName { get; init; } = "";
    public string ServerName { get; init; } = "";
    public string DatabaseName { get; init; } = "";
    public string Database { get; init; } = "";
    public DateTime? LastLogonTime { get; init; }
    public DateTime? LastLogoffTime { get; init; }
    public ulong ItemCount { get; init; }
    public ulong DeletedItemCount { get; init; }
    public string TotalItemSize => TotalItemSizeValue.ToString();
    public string TotalDeletedItemSize => TotalDeletedItemSizeValue.ToString();
    public bool IsArchiveMailbox { get; init; }
    public bool IsQuarantined { get; init; }
    public string DatabaseIssueWarningQuota => DatabaseIssueWarningQuotaValue.ToString();
    public string DatabaseProhibitSendQuota => DatabaseProhibitSendQuotaValue.ToString();
    public string DatabaseProhibitSendReceiveQuota => DatabaseProhibitSendReceiveQuotaValue.ToString();
    public string? DisconnectReason { get; init; }
    public DateTime? DisconnectDate { get; init; }
    public Guid MailboxGuid { get; init; }
    public string MailboxTypeDetail { get; init; } = "UserMailbox";
    public string StorageLimitStatus { get; init; } = "BelowLimit";
    public string Identity { get; init; } = "";
    string IHasIdentity.IdentityText => MailboxGuid.ToString();
    public override string ToString() => Identity;
}

public sealed class MailboxPermission : IHasIdentity
{
    public string[] AccessRights { get; init; } = Array.Empty<string>();
    public bool Deny { get; init; }
    public string InheritanceType { get; init; } = "All";
    public string User { get; init; } = "";
    public string Identity { get; init; } = "";
    public bool IsInherited { get; init; }
    public bool IsValid { get; init; } = true;
    string IHasIdentity.IdentityText => Identity;
    public override string ToString() => Identity;
}

public sealed class MoveRequest : IHasIdentity
{
    internal MoveRequestRec Rec = null!;
    public string DisplayName { get; init; } = "";
    public string Alias { get; init; } = "";
    public string Status { get; init; } = "";
    public string? BatchName { get; init; }
    public string? SourceDatabase { get; init; }
    public string? TargetDatabase { get; init; }
    public string? SourceArchiveDatabase { get; init; }
    public string? TargetArchiveDatabase { get; init; }
    public Guid ExchangeGuid { get; init; }
    public bool Suspend { get; init; }
    public bool SuspendWhenReadyToComplete { get; init; }
    public string RequestStyle { get; init; } = "IntraOrg";
    public string Direction { get; init; } = "Pull";
    public string Identity { get; init; } = "";
    string IHasIdentity.IdentityText => Identity;
    public override string ToString() => Identity;
}

public sealed class MoveRequestStatistics : IHasIdentity
{
    internal MoveRequestRec Rec = null!;
    internal UnlimitedSize TotalMailboxSizeValue { get; init; } = null!;
    internal UnlimitedSize? TotalArchiveSizeValue { get; init; }
    internal ByteQuantifiedSize BytesTransferredValue { get; init; } = null!;
    public string DisplayName { get; init; } = "";
    public string Alias { get; init; } = "";
    public string? BatchName { get; init; }
    public string Status { get; init; } = "";
    public string StatusDetail { get; init; } = "";
    public string TotalMailboxSize => TotalMailboxSizeValue.ToString();
    public ulong TotalMailboxItemCount { get; init; }
    public string? TotalArchiveSize => TotalArchiveSizeValue?.ToString();
    public int PercentComplete { get; init; }
    public string BytesTransferred => BytesTransferredValue.ToString();
    public ulong ItemsTransferred { get; init; }
    public string? SourceServer { get; init; }
    public string? SourceDatabase { get; init; }
    public string? TargetServer { get; init; }
    public string? TargetDatabase { get; init; }
    public string? SourceArchiveServer { get; init; }
    public string? SourceArchiveDatabase { get; init; }
    public string? TargetArchiveServer { get; init; }
    public string? TargetArchiveDatabase { get; init; }
    public string? BadItemLimit { get; init; }
    public int BadItemsEncountered { get; init; }
    public string? LargeItemLimit { get; init; }
    public int LargeItemsEncountered { get; init; }
    public bool SuspendWhenReadyToComplete { get; init; }
    public DateTime? QueuedTimestamp { get; init; }
    public DateTime? StartTimestamp { get; init; }
    public DateTime? LastUpdateTimestamp { get; init; }
    public DateTime? SuspendedTimestamp { get; init; }
    public DateTime? CompletionTimestamp { get; init; }
    public DateTime? FailureTimestamp { get; init; }
    public string? FailureType { get; init; }
    public string? Message { get; init; }
    public string? Report { get; init; }
    public Guid ExchangeGuid { get; init; }
    public Guid RequestGuid { get; init; }
    public string MailboxIdentity { get; init; } = "";
    public string Identity { get; init; } = "";
    string IHasIdentity.IdentityText => Identity;
    public override string ToString() => Identity;
}

public sealed class OrganizationalUnit : IHasIdentity
{
    public string Name { get; init; } = "";
    public string DistinguishedName { get; init; } = "";
    public string CanonicalName { get; init; } = "";
    public Guid Guid { get; init; }
    public string Identity { get; init; } = "";
    string IHasIdentity.IdentityText => Identity;
    public override string ToString() => Identity;
}

public sealed class MailboxExportRequest : IHasIdentity
{
    internal ExportRequestRec Rec = null!;
    public string Name { get; init; } = "";
    public string Mailbox { get; init; } = "";
    public string Status { get; init; } = "";
    public string? BatchName { get; init; }
    public string FilePath { get; init; } = "";
    public bool IsArchive { get; init; }
    public bool Suspend { get; init; }
    public Guid RequestGuid { get; init; }
    public string Identity { get; init; } = "";
    string IHasIdentity.IdentityText => Identity;
    public override string ToString() => Identity;
}

public sealed class MailboxExportRequestStatistics : IHasIdentity
{
    internal ExportRequestRec Rec = null!;
    internal ByteQuantifiedSize EstimatedTransferSizeValue { get; init; } = null!;
    internal ByteQuantifiedSize BytesTransferredValue { get; init; } = null!;
    public string Name { get; init; } = "";
    public string Status { get; init; } = "";
    public string StatusDetail { get; init; } = "";
    public string SourceAlias { get; init; } = "";
    public string SourceMailboxIdentity { get; init; } = "";
    public string? SourceDatabase { get; init; }
    public bool SourceIsArchive { get; init; }
    public string FilePath { get; init; } = "";
    public string? BatchName { get; init; }
    public int PercentComplete { get; init; }
    public string EstimatedTransferSize => EstimatedTransferSizeValue.ToString();
    public ulong EstimatedTransferItemCount { get; init; }
    public string BytesTransferred => BytesTransferredValue.ToString();
    public ulong ItemsTransferred { get; init; }
    public string? BadItemLimit { get; init; }
    public int BadItemsEncountered { get; init; }
    public string? LargeItemLimit { get; init; }
    public int LargeItemsEncountered { get; init; }
    public DateTime? QueuedTimestamp { get; init; }
    public DateTime? StartTimestamp { get; init; }
    public DateTime? LastUpdateTimestamp { get; init; }
    public DateTime? SuspendedTimestamp { get; init; }
    public DateTime? CompletionTimestamp { get; init; }
    public DateTime? FailureTimestamp { get; init; }
    public string? FailureType { get; init; }
    public string? Message { get; init; }
    public string? Report { get; init; }
    public Guid RequestGuid { get; init; }
    public string Identity { get; init; } = "";
    string IHasIdentity.IdentityText => Identity;
    public override string ToString() => Identity;
}

// What New-PSSession returns; prints like a remote session.
public sealed class SimPSSession
{
    private static int nextId;

    public SimPSSession(string computerName, string configurationName, ServerRec server, string sessionId)
    {
        SessionId = sessionId;
        Id = Interlocked.Increment(ref nextId);
        Name = "WinRM" + Id;
        ComputerName = computerName;
        ConfigurationName = configurationName;
        Server = server;
    }

    internal ServerRec Server { get; }
    internal string SessionId { get; }
    internal bool Open { get; set; } = true;
    public int Id { get; }
    public string Name { get; }
    public string ComputerName { get; }
    public string ComputerType => "RemoteMachine";
    public string State => Open ? "Opened" : "Closed";
    public string ConfigurationName { get; }
    public string Availability => "Available";
    public Guid InstanceId { get; } = Guid.NewGuid();
    public override string ToString() => "[PSSession]" + Name;
}

// Identity parameters. Like Exchange's *IdParameter classes they are built from the text the
// caller gave (kept unchanged for the journal) or from an object that a Get- cmdlet wrote.
public abstract class IdParameter
{
    protected IdParameter(string text)
    {
        if (string.IsNullOrEmpty(text)) throw new ArgumentException("The identity can't be empty.");
        RawText = text;
    }

    protected IdParameter(IHasIdentity source, object? record)
    {
        RawText = source.IdentityText;
        Source = source;
        Record = record;
        Generation = Store.Generation;
    }

    internal int Generation { get; } = -1;

    // The record this parameter was built from, when it still belongs to the loaded organisation.
    internal T? Current<T>() where T : class => Generation == Store.Generation ? Record as T : null;

    public string RawText { get; }
    internal IHasIdentity? Source { get; }
    internal object? Record { get; }
    public override string ToString() => RawText;
}

public sealed class MailboxIdParameter : IdParameter
{
    public MailboxIdParameter(string text) : base(text) { }
    public MailboxIdParameter(Guid guid) : base(guid.ToString()) { }
    public MailboxIdParameter(Mailbox mailbox) : base(mailbox, mailbox.Rec) { }
    public MailboxIdParameter(MailboxStatistics stats) : base(stats.MailboxGuid.ToString()) { }
    public MailboxIdParameter(MailboxPermission permission) : base(permission.Identity) { }
    public MailboxIdParameter(MoveRequest request) : base(request.ExchangeGuid.ToString()) { }
}

public sealed class MoveRequestIdParameter : IdParameter
{
    public MoveRequestIdParameter(string text) : base(text) { }
    public MoveRequestIdParameter(Guid guid) : base(guid.ToString()) { }
    public MoveRequestIdParameter(MoveRequest request) : base(request, request.Rec) { }
    public MoveRequestIdParameter(MoveRequestStatistics stats) : base(stats, stats.Rec) { }
    public MoveRequestIdParameter(Mailbox mailbox) : base(mailbox.ExchangeGuid.ToString()) { }
}

// An export request: "<mailbox>\<name>", its RequestGuid, or an object a Get- cmdlet wrote.
public sealed class MailboxExportRequestIdParameter : IdParameter
{
    public MailboxExportRequestIdParameter(string text) : base(text) { }
    public MailboxExportRequestIdParameter(Guid guid) : base(guid.ToString()) { }
    public MailboxExportRequestIdParameter(MailboxExportRequest request) : base(request, request.Rec) { }
    public MailboxExportRequestIdParameter(MailboxExportRequestStatistics stats) : base(stats, stats.Rec) { }
}

public sealed class DatabaseIdParameter : IdParameter
{
    public DatabaseIdParameter(string text) : base(text) { }
    public DatabaseIdParameter(MailboxDatabase database) : base(database, database.Rec) { }
}

public sealed class ServerIdParameter : IdParameter
{
    public ServerIdParameter(string text) : base(text) { }
    public ServerIdParameter(ExchangeServer server) : base(server, server.Rec) { }
}

public sealed class SecurityPrincipalIdParameter : IdParameter
{
    public SecurityPrincipalIdParameter(string text) : base(text) { }
    public SecurityPrincipalIdParameter(SecurityPrincipal principal) : base(principal.Name) { }
}

public sealed class OrganizationalUnitIdParameter : IdParameter
{
    public OrganizationalUnitIdParameter(string text) : base(text) { }
    public OrganizationalUnitIdParameter(Guid guid) : base(guid.ToString()) { }
    public OrganizationalUnitIdParameter(OrganizationalUnit ou) : base(ou.Identity) { }
}

public sealed class StoreMailboxIdParameter : IdParameter
{
    public StoreMailboxIdParameter(string text) : base(text) { }
    public StoreMailboxIdParameter(Guid guid) : base(guid.ToString()) { }
    public StoreMailboxIdParameter(MailboxStatistics stats) : base(stats.MailboxGuid.ToString()) { }
}

// Unlimited<int> as BadItemLimit takes it.
public sealed class UnlimitedInt
{
    public UnlimitedInt(string text)
    {
        if (string.Equals(text?.Trim(), "Unlimited", StringComparison.OrdinalIgnoreCase)) { Value = null; return; }
        if (int.TryParse(text, System.Globalization.NumberStyles.Integer, System.Globalization.CultureInfo.InvariantCulture, out var n) && n >= 0)
        {
            Value = n;
            return;
        }
        throw new FormatException($"The value \"{text}\" isn't valid. Valid values are \"Unlimited\" or a number from 0 through {int.MaxValue}.");
    }

    public UnlimitedInt(int n) : this(n.ToString(System.Globalization.CultureInfo.InvariantCulture)) { }

    public int? Value { get; }
    public bool IsUnlimited => Value is null;
    public override string ToString() => Value?.ToString(System.Globalization.CultureInfo.InvariantCulture) ?? "Unlimited";
}

public enum ServiceState { Inactive = 0, Active = 1, Draining = 2 }
public enum ServerComponentRequester { HealthApi, Maintenance, Sidelined, Functional, Deployment }
public enum StoreMailboxState { Disabled, SoftDeleted }

[Flags]
public enum MailboxRights
{
    DeleteItem = 0x10000,
    ReadPermission = 0x20000,
    ChangePermission = 0x40000,
    ChangeOwner = 0x80000,
    FullAccess = 0x1,
    ExternalAccount = 0x2,
    SendAs = 0x100,
}

public enum InheritanceType { None, All, Descendents, SelfAndChildren, Children }
