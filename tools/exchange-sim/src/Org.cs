namespace ExchangeSim;

// The loaded organisation with its look-up tables. Tables are built on first use, because a
// query over a large organisation needs none of them and building them costs time.
public sealed class Org
{
    private static readonly StringComparer Ci = StringComparer.OrdinalIgnoreCase;

    private Dictionary<string, ServerRec>? servers;
    private Dictionary<string, DatabaseRec>? databases;
    private Dictionary<string, List<MailboxRec>>? mailboxKeys;
    private Dictionary<string, MoveRequestRec>? movesByMailbox;
    private readonly Dictionary<string, string?> ouKeyCache = new(StringComparer.Ordinal);
    private Dictionary<string, string>? ouByKey;

    public Org(OrgState state) => State = state;

    public OrgState State { get; }

    public string Domain => State.Domain;
    public string DomainController => State.DomainController;

    public void Validate()
    {
        if (string.IsNullOrWhiteSpace(State.Domain) || string.IsNullOrWhiteSpace(State.DomainController) || State.Servers.Count == 0)
            throw new StateException("The simulated Exchange organisation state names no domain, domain controller or server.");
        foreach (var d in State.Databases)
        {
            if (FindServerRec(d.Server) is null)
                throw new StateException($"The simulated Exchange organisation state is inconsistent: database '{d.Name}' names the unknown server '{d.Server}'.");
        }
    }

    // Changes to the lists drop the tables that depend on them.
    public void Invalidate()
    {
        mailboxKeys = null;
        movesByMailbox = null;
        databases = null;
    }

    // ---- servers and databases ----

    private Dictionary<string, ServerRec> Servers
    {
        get
        {
            if (servers is not null) return servers;
            var d = new Dictionary<string, ServerRec>(Ci);
            foreach (var s in State.Servers)
            {
                d.TryAdd(s.Name, s);
                d.TryAdd(s.Fqdn, s);
                d.TryAdd(s.Name + "." + State.Domain, s);
            }
            return servers = d;
        }
    }

    // A server by its name, its own DNS name, or its name in the AD domain.
    public ServerRec? FindServerRec(string? id) =>
        id is not null && Servers.TryGetValue(id.Trim(), out var s) ? s : null;

    public ServerRec ServerOf(DatabaseRec db) => FindServerRec(db.Server)!;

    private Dictionary<string, DatabaseRec> Databases
    {
        get
        {
            if (databases is not null) return databases;
            var d = new Dictionary<string, DatabaseRec>(Ci);
            foreach (var db in State.Databases) d.TryAdd(db.Name, db);
            return databases = d;
        }
    }

    public DatabaseRec? FindDatabaseRec(string? id)
    {
        if (id is null) return null;
        id = id.Trim();
        if (Databases.TryGetValue(id, out var db)) return db;
        // "SERVER\DB" names a database copy on a server.
        var slash = id.IndexOf('\\');
        if (slash > 0 && Databases.TryGetValue(id[(slash + 1)..], out db) && FindServerRec(id[..slash]) == FindServerRec(db.Server)) return db;
        return null;
    }

    // ---- organizational units ----

    public string? OuKey(string dn)
    {
        if (!ouKeyCache.TryGetValue(dn, out var key))
        {
            key = DirectoryNames.DnKey(dn);
            ouKeyCache[dn] = key;
        }
        return key;
    }

    private Dictionary<string, string> OusByKey
    {
        get
        {
            if (ouByKey is not null) return ouByKey;
            var d = new Dictionary<string, string>(StringComparer.Ordinal);
            foreach (var ou in State.OrganizationalUnits.Concat(State.Mailboxes.Select(m => m.Ou)))
            {
                var k = OuKey(ou);
                if (k is not null) d.TryAdd(k, ou);
            }
            return ouByKey = d;
        }
    }

    public string DomainKey => DirectoryNames.Key(State.Domain.Split('.').Select(p => new DirectoryNames.Rdn("DC", p)).ToList());

    // An OU's objectGUID: the directory fixture carries none, so one is derived from its name.
    public static Guid OuGuid(string ouKey)
    {
        var b = System.Security.Cryptography.MD5.HashData(System.Text.Encoding.UTF8.GetBytes("OU\u0001" + ouKey));
        b[7] = (byte)((b[7] & 0x0F) | 0x30);
        b[8] = (byte)((b[8] & 0x3F) | 0x80);
        return new Guid(b);
    }

    public IEnumerable<(string key, string dn)> OrganizationalUnits => OusByKey.Select(p => (p.Key, p.Value));

    // The keys of the OUs (or the domain) an identity names, as Exchange's OrganizationalUnitIdParameter
    // takes it: GUID, distinguished name, canonical name, the domain, or the OU's name (which may match
    // several).
    public List<string> ResolveOuKeys(string text)
    {
        text = text.Trim();
        if (Guid.TryParse(text, out var g))
            return OusByKey.Keys.Where(k => OuGuid(k) == g).ToList();
        if (string.Equals(text.TrimEnd('.'), State.Domain, StringComparison.OrdinalIgnoreCase))
            return new List<string> { DomainKey };
        var rdns = DirectoryNames.ParseDn(text);
        if (rdns is not null)
        {
            var key = DirectoryNames.Key(rdns);
            return OusByKey.ContainsKey(key) || key == DomainKey ? new List<string> { key } : new List<string>();
        }
        var parts = DirectoryNames.ParseCanonical(text);
        if (parts is not null)
        {
            if (!string.Equals(parts[0], State.Domain, StringComparison.OrdinalIgnoreCase)) return new List<string>();
            var names = parts.Skip(1).Reverse().Select(p => p.ToUpperInvariant()).ToList();
            foreach (var (key, _) in OusByKey)
            {
                var pieces = key.Split('\u0001').Where(p => !p.StartsWith("DC=", StringComparison.Ordinal)).ToList();
                if (pieces.Count != names.Count) continue;
                var match = true;
                for (var i = 0; i < names.Count && match; i++)
                {
                    var eq = pieces[i].IndexOf('=');
                    match = pieces[i][(eq + 1)..] == names[i];
                }
                if (match) return new List<string> { key };
            }
            return new List<string>();
        }
        var leaf = "OU=" + text.ToUpperInvariant();
        return OusByKey.Keys.Where(k => k.Split('\u0001')[0] == leaf).ToList();
    }

    public string CanonicalOu(string dn)
    {
        var rdns = DirectoryNames.ParseDn(dn);
        return rdns is null ? dn : DirectoryNames.Canonical(rdns);
    }

    // ---- mailboxes ----

    public string MailboxDn(MailboxRec m) => "CN=" + DirectoryNames.EscapeDnValue(m.CommonName) + "," + m.Ou;

    public string MailboxIdentity(MailboxRec m) => CanonicalOu(m.Ou) + "/" + m.CommonName.Replace("/", "\\/");

    public string Upn(MailboxRec m) => m.Alias + "@" + State.Domain;

    public string Account(MailboxRec m) => State.NetBiosName + "\\" + m.Alias;

    // An AD object GUID that stays the same from run to run, derived from the mailbox GUID.
    public static Guid ObjectGuid(MailboxRec m)
    {
        var b = Guid.Parse(m.Guid).ToByteArray();
        for (var i = 0; i < b.Length; i++) b[i] ^= 0x5A;
        return new Guid(b);
    }

    private Dictionary<string, List<MailboxRec>> MailboxKeys
    {
        get
        {
            if (mailboxKeys is not null) return mailboxKeys;
            var d = new Dictionary<string, List<MailboxRec>>(State.Mailboxes.Count * 4, Ci);
            void Add(string? k, MailboxRec m)
            {
                if (string.IsNullOrEmpty(k)) return;
                if (!d.TryGetValue(k, out var list)) d[k] = list = new List<MailboxRec>(1);
                if (!list.Contains(m)) list.Add(m);
            }
            foreach (var m in State.Mailboxes)
            {
                Add(NormGuid(m.Guid), m);
                Add(NormGuid(ObjectGuid(m).ToString()), m);
                if (m.Archive is not null) Add(NormGuid(m.Archive.Guid), m);
                Add(m.Alias, m);
                Add(m.CommonName, m);
                Add(m.DisplayName, m);
                Add(Upn(m), m);
                Add(Account(m), m);
                Add(MailboxIdentity(m), m);
            }
            return mailboxKeys = d;
        }
    }

    private static string NormGuid(string g) => Guid.TryParse(g, out var x) ? x.ToString("D") : g;

    // Finds the mailboxes an identity names: GUID, alias, name, display name, distinguished
    // name, canonical name, user principal name, SMTP address or DOMAIN\account.
    public List<MailboxRec> FindMailboxes(string id)
    {
        id = id.Trim();
        if (Guid.TryParse(id, out var g)) id = g.ToString("D");
        if (MailboxKeys.TryGetValue(id, out var list)) return list;
        var rdns = DirectoryNames.ParseDn(id);
        if (rdns is not null && rdns.Count > 1 && rdns[0].Type == "CN")
        {
            var key = DirectoryNames.Key(rdns);
            return State.Mailboxes.Where(m => DirectoryNames.DnKey(MailboxDn(m)) == key).ToList();
        }
        return new List<MailboxRec>();
    }

    public MailboxRec? MailboxByArchiveGuid(Guid guid) =>
        MailboxKeys.TryGetValue(guid.ToString("D"), out var l)
            ? l.FirstOrDefault(m => m.Archive is not null && Guid.TryParse(m.Archive.Guid, out var a) && a == guid)
            : null;

    public MailboxRec? MailboxByGuid(string guid)
    {
        var key = NormGuid(guid);
        return MailboxKeys.TryGetValue(key, out var l) ? l.FirstOrDefault(m => NormGuid(m.Guid) == key) : null;
    }

    private Dictionary<string, MoveRequestRec> MovesByMailbox
    {
        get
        {
            if (movesByMailbox is not null) return movesByMailbox;
            var d = new Dictionary<string, MoveRequestRec>(Ci);
            foreach (var r in State.MoveRequests) d[NormGuid(r.Mailbox)] = r;
            return movesByMailbox = d;
        }
    }

    public MoveRequestRec? MoveRequestOf(MailboxRec m) =>
        MovesByMailbox.TryGetValue(NormGuid(m.Guid), out var r) && !r.Gone ? r : null;

    // ---- presentation objects ----

    public ExchangeServer ToServer(ServerRec s) => new()
    {
        Rec = s,
        Name = s.Name,
        Domain = State.Domain,
        Fqdn = s.Fqdn,
        Edition = s.Edition,
        AdminDisplayVersion = s.AdminDisplayVersion,
        Site = s.Site,
        WhenCreated = s.WhenCreated,
        DistinguishedName = $"CN={s.Name},CN=Servers,CN=Exchange Administrative Group (FYDIBOHF23SPDLT),CN=Administrative Groups,CN={State.Organization},CN=Microsoft Exchange,CN=Services,CN=Configuration," + DomainDn,
        Identity = s.Name,
    };

    public string DomainDn => string.Join(",", State.Domain.Split('.').Select(p => "DC=" + p));

    public MailboxDatabase ToDatabase(DatabaseRec d, bool status)
    {
        var s = ServerOf(d);
        var live = status && d.Mounted;
        return new MailboxDatabase
        {
            Rec = d,
            Name = d.Name,
            Identity = d.Name,
            Server = s.Name,
            ServerName = s.Name,
            MasterServerOrAvailabilityGroup = s.Name,
            // The store reports sizes and backup times, so a dismounted database has none.
            DatabaseSizeValue = live ? new ByteQuantifiedSize((ulong)Math.Max(0, d.DatabaseSize)) : null,
            AvailableNewMailboxSpaceValue = live ? new ByteQuantifiedSize((ulong)Math.Max(0, d.AvailableNewMailboxSpace)) : null,
            ExchangeVersion = d.ExchangeVersion,
            WhenCreated = d.WhenCreated,
            EdbFilePath = d.EdbFilePath,
            LogFolderPath = d.LogFolderPath,
            CircularLoggingEnabled = d.CircularLoggingEnabled,
            Mounted = status ? d.Mounted : null,
            MountAtStartup = d.MountAtStartup,
            MountedOnServer = s.Fqdn,
            RpcClientAccessServer = s.Fqdn,
            DeletedItemRetention = TimeSpan.FromDays(d.DeletedItemRetentionDays),
            LastFullBackup = live ? d.LastFullBackup : null,
            LastIncrementalBackup = live ? d.LastIncrementalBackup : null,
            LastDifferentialBackup = live ? d.LastDifferentialBackup : null,
            IssueWarningQuotaValue = UnlimitedSize.FromBytes(d.IssueWarningQuota),
            ProhibitSendQuotaValue = UnlimitedSize.FromBytes(d.ProhibitSendQuota),
            ProhibitSendReceiveQuotaValue = UnlimitedSize.FromBytes(d.ProhibitSendReceiveQuota),
        };
    }

    public Mailbox ToMailbox(MailboxRec m)
    {
        var db = FindDatabaseRec(m.Database);
        var server = db is null ? null : ServerOf(db);
        var smtp = m.Alias + "@" + State.Domain;
        return new Mailbox
        {
            Rec = m,
            Name = m.CommonName,
            Alias = m.Alias,
            DisplayName = m.DisplayName,
            ServerName = server?.Name.ToLowerInvariant() ?? "",
            Database = m.Database,
            OrganizationalUnit = CanonicalOu(m.Ou),
            DistinguishedName = MailboxDn(m),
            Identity = MailboxIdentity(m),
            Guid = ObjectGuid(m),
            ExchangeGuid = Guid.Parse(m.Guid),
            ArchiveGuid = m.Archive is null ? Guid.Empty : Guid.Parse(m.Archive.Guid),
            ArchiveDatabase = m.Archive?.Database,
            ArchiveStatus = m.Archive is null ? "None" : "Active",
            ArchiveState = m.Archive is null ? "None" : "Local",
            PrimarySmtpAddress = smtp,
            WindowsEmailAddress = smtp,
            UserPrincipalName = Upn(m),
            SamAccountName = m.Alias,
            WhenCreated = m.Created,
            WhenMailboxCreated = m.Created,
        };
    }

    public MailboxStatistics ToStatistics(MailboxRec m, bool archive) =>
        archive
            ? StoreRow("In-Place Archive - " + m.DisplayName, m.Archive!.Database, m.Archive.LastLogon, m.Archive.ItemCount,
                       m.Archive.Size, m.Archive.Guid, isArchive: true)
            : StoreRow(m.DisplayName, m.Database, m.LastLogon, m.ItemCount, m.Size, m.Guid);

    public MailboxStatistics ToStatistics(DisconnectedRec d) =>
        StoreRow(d.DisplayName, d.Database, d.LastLogon, d.ItemCount, d.Size, d.Guid, isArchive: d.IsArchive,
                 disconnectReason: d.DisconnectReason, disconnectDate: d.DisconnectDate);

    public MailboxStatistics ToStatistics(SystemMailboxRec sm) =>
        StoreRow(sm.DisplayName, sm.Database, sm.LastLogon, sm.ItemCount, sm.Size, sm.Guid, typeDetail: sm.Kind);

    // One statistics row as the store reports it: the database's server and quotas, the mailbox's own figures.
    private MailboxStatistics StoreRow(string displayName, string database, DateTime? lastLogon, long itemCount,
                                       long size, string guid, bool isArchive = false, string? disconnectReason = null,
                                       DateTime? disconnectDate = null, string typeDetail = "UserMailbox")
    {
        var db = FindDatabaseRec(database);
        var server = db is null ? null : ServerOf(db);
        return new MailboxStatistics
        {
            DisplayName = displayName,
            ServerName = server?.Name ?? "",
            DatabaseName = db?.Name ?? database,
            Database = db?.Name ?? database,
            LastLogonTime = lastLogon,
            LastLogoffTime = lastLogon,
            ItemCount = (ulong)Math.Max(0, itemCount),
            TotalItemSizeValue = UnlimitedSize.FromBytes(size),
            TotalDeletedItemSizeValue = UnlimitedSize.FromBytes(0),
            IsArchiveMailbox = isArchive,
            DatabaseIssueWarningQuotaValue = UnlimitedSize.FromBytes(db?.IssueWarningQuota),
            DatabaseProhibitSendQuotaValue = UnlimitedSize.FromBytes(db?.ProhibitSendQuota),
            DatabaseProhibitSendReceiveQuotaValue = UnlimitedSize.FromBytes(db?.ProhibitSendReceiveQuota),
            DisconnectReason = disconnectReason,
            DisconnectDate = disconnectDate,
            MailboxGuid = Guid.Parse(guid),
            MailboxTypeDetail = typeDetail,
            Identity = guid,
        };
    }

    private (string? server, string? db) DbPair(string? name)
    {
        if (name is null) return (null, null);
        var db = FindDatabaseRec(name);
        return (db is null ? null : ServerOf(db).Fqdn, db?.Name ?? name);
    }

    public MoveRequest ToMoveRequest(MoveRequestRec r)
    {
        var m = MailboxByGuid(r.Mailbox);
        return new MoveRequest
        {
            Rec = r,
            DisplayName = m?.DisplayName ?? r.Mailbox,
            Alias = m?.Alias ?? "",
            Status = r.Status,
            BatchName = r.BatchName,
            SourceDatabase = DbPair(r.SourceDatabase).db,
            TargetDatabase = DbPair(r.TargetDatabase).db,
            SourceArchiveDatabase = DbPair(r.SourceArchiveDatabase).db,
            TargetArchiveDatabase = DbPair(r.TargetArchiveDatabase).db,
            ExchangeGuid = Guid.Parse(r.Mailbox),
            Suspend = r.Status is "Suspended" or "AutoSuspended",
            SuspendWhenReadyToComplete = r.SuspendWhenReadyToComplete,
            Identity = m is null ? r.Mailbox : MailboxIdentity(m),
        };
    }

    public MoveRequestStatistics ToMoveStatistics(MoveRequestRec r, string? report = null)
    {
        var m = MailboxByGuid(r.Mailbox);
        var src = DbPair(r.SourceDatabase);
        var tgt = DbPair(r.TargetDatabase);
        var asrc = DbPair(r.SourceArchiveDatabase);
        var atgt = DbPair(r.TargetArchiveDatabase);
        long size = r.ArchiveOnly ? m?.Archive?.Size ?? 0 : m?.Size ?? 0;
        long items = r.ArchiveOnly ? m?.Archive?.ItemCount ?? 0 : m?.ItemCount ?? 0;
        var identity = m is null ? r.Mailbox : MailboxIdentity(m);
        return new MoveRequestStatistics
        {
            Rec = r,
            DisplayName = m?.DisplayName ?? r.Mailbox,
            Alias = m?.Alias ?? "",
            BatchName = r.BatchName,
            Status = r.Status,
            StatusDetail = Requests.StatusDetail(r),
            TotalMailboxSizeValue = UnlimitedSize.FromBytes(size),
            TotalMailboxItemCount = (ulong)Math.Max(0, items),
            TotalArchiveSizeValue = m?.Archive is null ? null : UnlimitedSize.FromBytes(m.Archive.Size),
            PercentComplete = r.PercentComplete,
            BytesTransferredValue = new ByteQuantifiedSize((ulong)Math.Max(0, Requests.Bytes(r, size))),
            ItemsTransferred = (ulong)Math.Max(0, Requests.Items(r, items)),
            SourceServer = src.server,
            SourceDatabase = src.db,
            TargetServer = tgt.server,
            TargetDatabase = tgt.db,
            SourceArchiveServer = asrc.server,
            SourceArchiveDatabase = asrc.db,
            TargetArchiveServer = atgt.server,
            TargetArchiveDatabase = atgt.db,
            BadItemLimit = Requests.LimitText(r.BadItemLimit),
            BadItemsEncountered = r.BadItemsEncountered,
            LargeItemLimit = Requests.LimitText(r.LargeItemLimit),
            LargeItemsEncountered = r.LargeItemsEncountered,
            SuspendWhenReadyToComplete = r.SuspendWhenReadyToComplete,
            QueuedTimestamp = r.QueuedTimestamp,
            StartTimestamp = r.StartTimestamp,
            LastUpdateTimestamp = r.LastUpdateTimestamp ?? r.CompletionTimestamp ?? r.StartTimestamp ?? r.QueuedTimestamp,
            SuspendedTimestamp = r.SuspendedTimestamp,
            CompletionTimestamp = r.CompletionTimestamp,
            FailureTimestamp = r.Status == "Failed" ? r.FailureTimestamp ?? r.CompletionTimestamp ?? r.StartTimestamp : null,
            FailureType = r.Status == "Failed" ? r.FailureType ?? "MailboxReplicationPermanentException" : null,
            Message = Requests.Message(r),
            Report = report,
            ExchangeGuid = Guid.Parse(r.Mailbox),
            // A move request is keyed by its mailbox: its RequestGuid is the mailbox's ExchangeGuid.
            RequestGuid = Guid.Parse(r.Mailbox),
            MailboxIdentity = identity,
            Identity = identity,
        };
    }
}
