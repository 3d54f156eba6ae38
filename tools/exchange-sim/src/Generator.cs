using System.Globalization;

namespace ExchangeSim;

// Builds an organisation of N mailboxes for benchmarks: the fixture's domain, servers and OUs,
// with databases, archives, disconnected mailboxes, delegations and move requests in proportion.
public static class Generator
{
    // A version-4 GUID from the seeded generator, so the same seed gives the same organisation.
    private static Guid RandomGuid(Random rnd)
    {
        Span<byte> b = stackalloc byte[16];
        rnd.NextBytes(b);
        b[7] = (byte)((b[7] & 0x0F) | 0x40);
        b[8] = (byte)((b[8] & 0x3F) | 0x80);
        return new Guid(b);
    }

    private static readonly string[] First =
    {
        "Anna", "Ben", "Chloé", "David", "Elena", "Farid", "Grace", "Hiro", "Ines", "Jakob", "Kofi", "Lena",
        "Mateo", "Nora", "Omar", "Priya", "Quentin", "Rosa", "Sven", "Tamara", "Uma", "Viktor", "Wen", "Yusuf", "Zoë",
    };

    private static readonly string[] Last =
    {
        "Adams", "Berg", "Costa", "Dubois", "Eriksen", "Fischer", "García", "Horvat", "Ito", "Jansen", "Kowalski",
        "Larsen", "Müller", "Novak", "O'Neil", "Petrov", "Quinn", "Rossi", "Schmidt", "Tanaka", "Urban", "Virtanen", "Wang", "Young",
    };

    public static readonly string[] Ous =
    {
        "OU=Europe,DC=corp,DC=example,DC=com",
        "OU=Sales,OU=Europe,DC=corp,DC=example,DC=com",
        "OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com",
        "OU=Team 1,OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com",
        "OU=Interns,OU=Team 1,OU=Paris,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com",
        "OU=Americas,DC=corp,DC=example,DC=com",
        "OU=Sales,OU=Americas,DC=corp,DC=example,DC=com",
        "OU=X,OU=Americas,DC=corp,DC=example,DC=com",
        "OU=Smith\\, Jones and Partners,OU=Americas,DC=corp,DC=example,DC=com",
        "OU=apps,DC=corp,DC=example,DC=com",
        "OU=Archive,DC=corp,DC=example,DC=com",
        "OU=zeta,DC=corp,DC=example,DC=com",
        "OU=Service Accounts,DC=corp,DC=example,DC=com",
    };

    public const string LargeOu = "OU=Bulk,DC=corp,DC=example,DC=com";

    // The fixture organisation plus the OU "Bulk" with 1,500 mailboxes, 1,200 of them with a move
    // request: more than a cmdlet returns without -ResultSize.
    public static int RunLargeOu(string[] args) =>
        RunVariant(args, "--generate-large-ou", state => AddLargeOu(state, 1500, 1200), indented: false);

    // The fixture organisation with an Exchange 2010 server still in it: EXSRV10 (Version 14.3) with
    // DB10 and DB11, and Walter Legacy's completed move from DB10 to DB11 of that era.
    public static int RunExchange2010(string[] args) =>
        RunVariant(args, "--generate-exchange2010", AddExchange2010, indented: true);

    // The fixture organisation plus move and export requests for the monitors: progressing,
    // throttled, stuck, failing, suspended, completing and completed ones, with progress settings.
    public static int RunMonitor(string[] args) =>
        RunVariant(args, "--generate-monitor", AddMonitor, indented: true);

    public static void AddMonitor(OrgState state)
    {
        var t0 = new DateTime(2026, 12, 1, 8, 0, 0);
        string Guid(string alias) => state.Mailboxes.First(m => m.Alias == alias).Guid;
        string Db(string alias) => state.Mailboxes.First(m => m.Alias == alias).Database;
        MoveRequestRec Move(string alias, string target, string status, int percent, int minutes)
        {
            var r = new MoveRequestRec
            {
                Mailbox = Guid(alias), Status = status, PercentComplete = percent, SourceDatabase = Db(alias), TargetDatabase = target,
                PrimaryOnly = true, BadItemLimit = 10, BatchName = "Rebalance 2026-12", QueuedTimestamp = t0,
                StartTimestamp = status == "Queued" ? null : t0.AddMinutes(1), LastUpdateTimestamp = t0.AddMinutes(minutes),
            };
            state.MoveRequests.Add(r);
            return r;
        }
        // Moves on by 20 % a call.
        Move("soneil", "DB02", "InProgress", 10, 30).Progress = new ProgressRec { PercentPerCall = 20 };
        // Throttled by workload management for as long as it is watched.
        Move("tnovak", "DB03", "InProgress", 30, 40).Progress = new ProgressRec
        {
            PercentPerCall = 20, StallAtPercent = 30, StallDetail = "StalledDueToTarget_MdbAvailability",
        };
        // Throttled for two calls, then on its way again.
        Move("mbrown", "DB05", "InProgress", 20, 35).Progress = new ProgressRec
        {
            PercentPerCall = 25, StallAtPercent = 20, StallCalls = 2, StallDetail = "StalledDueToTarget_DiskLatency",
        };
        // Stuck: nothing about it changes, its time stamp included.
        Move("cbernard", "DB04", "InProgress", 62, 10).Progress = new ProgressRec { PercentPerCall = 0 };
        // Fails once it reaches 50 %, with more bad items than its limit.
        Move("pdangelo", "DB02", "InProgress", 30, 45).Progress = new ProgressRec
        {
            PercentPerCall = 10, FailAtPercent = 50, FailureType = "TooManyBadItemsPermanentException", BadItemsAtFailure = 25,
            FailureMessage = "The job encountered too many bad items (25); the limit is 10.",
        };
        // Failed already; goes on when resumed.
        var failed = Move("lpetit", "DB01", "Failed", 40, 50);
        failed.FailureType = "MapiExceptionNetworkError";
        failed.FailureMessage = "MapiExceptionNetworkError: Unable to make connection to the server. (hr=0x80004005, ec=2423)";
        failed.FailureTimestamp = t0.AddMinutes(50);
        failed.Progress = new ProgressRec { PercentPerCall = 30 };
        // Suspended by an administrator.
        var suspended = Move("sdurand", "DB02", "Suspended", 55, 20);
        suspended.SuspendComment = "Resume after 10 P.M.";
        suspended.SuspendedTimestamp = t0.AddMinutes(20);
        suspended.Progress = new ProgressRec { PercentPerCall = 15 };
        // Held before completion, and one that reaches that point.
        Move("ljackson", "DB02", "AutoSuspended", 95, 90).SuspendWhenReadyToComplete = true;
        var holds = Move("jdavis", "DB01", "InProgress", 80, 60);
        holds.SuspendWhenReadyToComplete = true;
        holds.Progress = new ProgressRec { PercentPerCall = 10 };
        // Completing, and completed.
        Move("jmoreau", "DB03", "CompletionInProgress", 95, 70);
        var done = Move("claurent", "DB04", "Completed", 100, 80);
        done.CompletionTimestamp = t0.AddMinutes(80);

        ExportRequestRec Export(string alias, bool archive, string status, int percent, int minutes, string guid)
        {
            var m = state.Mailboxes.First(x => x.Alias == alias);
            var e = new ExportRequestRec
            {
                Name = "MailboxExport", Mailbox = m.Guid, IsArchive = archive, Status = status, PercentComplete = percent,
                FilePath = $"\\\\fs01\\pst\\{m.DisplayName}.pst", RequestGuid = guid, Created = t0, BatchName = "Legal 2026-12",
                StartTimestamp = status == "Queued" ? null : t0.AddMinutes(1), LastUpdateTimestamp = t0.AddMinutes(minutes),
            };
            state.ExportRequests.Add(e);
            return e;
        }
        Export("oldprojects", true, "InProgress", 20, 15, "6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d01").Progress = new ProgressRec { PercentPerCall = 25 };
        Export("hrrecords", false, "InProgress", 40, 25, "6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d02").Progress = new ProgressRec
        {
            PercentPerCall = 20, StallAtPercent = 40, StallDetail = "StalledDueToSource_DiskLatency",
        };
        var exportFailed = Export("svcjournal", false, "Failed", 10, 30, "6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d03");
        exportFailed.FailureType = "UnableToOpenPSTFilePermanentException";
        exportFailed.FailureMessage = "Access to the path '\\\\fs01\\pst\\svc-journal.pst' is denied.";
        exportFailed.FailureTimestamp = t0.AddMinutes(30);
        exportFailed.Progress = new ProgressRec { PercentPerCall = 50 };
        var exportSuspended = Export("finarchive", true, "Suspended", 35, 20, "6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d04");
        exportSuspended.SuspendComment = "Paused for the backup window";
        exportSuspended.SuspendedTimestamp = t0.AddMinutes(20);
        exportSuspended.Progress = new ProgressRec { PercentPerCall = 25 };
        Export("xharris", false, "Queued", 0, 0, "6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d05").Progress = new ProgressRec { PercentPerCall = 50 };
        // Completed without a completion time, so the 30-day age limit never removes it.
        Export("yclark", false, "Completed", 100, 40, "6d1f0a52-9c3e-4b7a-8e21-0f3c5a7b9d06");
    }

    // Reads the fixture, adds the variant's part and writes the organisation.
    private static int RunVariant(string[] args, string option, Action<OrgState> add, bool indented)
    {
        if (args.Length != 2)
        {
            Console.Error.WriteLine($"usage: ExchangeSim {option} FIXTURE.json OUT.json");
            return 2;
        }
        OrgState? state;
        using (var fs = File.OpenRead(args[0])) state = System.Text.Json.JsonSerializer.Deserialize(fs, StateJson.Default.OrgState);
        if (state is null) return 1;
        add(state);
        Store.WriteState(state, Path.GetFullPath(args[1]), indented);
        return 0;
    }

    public const string Exchange2010Server = "EXSRV10";
    public const string Exchange2010Mailbox = "a7c1e0f2-2010-4c3b-9d2e-5b1f0a2c1010";

    public static void AddExchange2010(OrgState state)
    {
        var created = new DateTime(2012, 5, 2, 9, 0, 0);
        // Exchange 2010 has no server components.
        state.Servers.Add(new ServerRec
        {
            Name = Exchange2010Server, Fqdn = "exsrv10.corp.example.com", AdminDisplayVersion = "Version 14.3 (Build 123.4)",
            Edition = "Standard", Site = state.Servers[0].Site, WhenCreated = created,
        });
        foreach (var name in new[] { "DB10", "DB11" })
        {
            state.Databases.Add(new DatabaseRec
            {
                Name = name, Server = Exchange2010Server, EdbFilePath = $"D:\\Databases\\{name}\\{name}.edb", LogFolderPath = $"E:\\Logs\\{name}",
                DatabaseSize = 21474836480, AvailableNewMailboxSpace = 104857600, WhenCreated = created, ExchangeVersion = "0.1 (14.0.100.0)",
            });
            state.SystemMailboxes.Add(new SystemMailboxRec
            {
                Guid = name == "DB10" ? "b2d4f6a8-2010-4e5f-8a9b-0c1d2e3f1010" : "b2d4f6a8-2010-4e5f-8a9b-0c1d2e3f1011",
                DisplayName = $"SystemMailbox{{{name}}}", Database = name, Kind = "SystemMailbox", ItemCount = 120, Size = 1048576, LastLogon = created,
            });
        }
        state.Mailboxes.Add(new MailboxRec
        {
            Guid = Exchange2010Mailbox, DisplayName = "Walter Legacy", Alias = "wlegacy", Ou = state.OrganizationalUnits.First(),
            Database = "DB11", ItemCount = 48210, Size = 3221225472, LastLogon = new DateTime(2026, 11, 29, 8, 30, 0), Created = created,
        });
        state.MoveRequests.Add(new MoveRequestRec
        {
            Mailbox = Exchange2010Mailbox, Status = "Completed", PercentComplete = 100, SourceDatabase = "DB10", TargetDatabase = "DB11",
            BadItemLimit = 10, QueuedTimestamp = new DateTime(2026, 11, 22, 9, 0, 0), StartTimestamp = new DateTime(2026, 11, 22, 9, 1, 0),
            CompletionTimestamp = new DateTime(2026, 11, 22, 10, 40, 0),
        });
    }

    public static void AddLargeOu(OrgState state, int mailboxes, int moves)
    {
        var rnd = new Random(16);
        Guid NewGuid() => RandomGuid(rnd);
        state.OrganizationalUnits.Add(LargeOu);
        var mounted = state.Databases.Where(d => d.Mounted).Select(d => d.Name).ToArray();
        var now = new DateTime(2026, 11, 30, 9, 0, 0);
        var added = new List<MailboxRec>();
        for (var i = 0; i < mailboxes; i++)
        {
            var size = 1_000_000L + (long)(rnd.NextDouble() * 3L * 1024 * 1024 * 1024);
            var m = new MailboxRec
            {
                Guid = NewGuid().ToString(),
                DisplayName = $"Bulk User {i + 1:D4}",
                Alias = "bulk" + (i + 1).ToString("D4", CultureInfo.InvariantCulture),
                Ou = LargeOu,
                Database = mounted[i % mounted.Length],
                ItemCount = size / 52000,
                Size = size,
                LastLogon = now.AddMinutes(-rnd.Next(60, 30 * 24 * 60)),
                Created = new DateTime(2024, 2, 1).AddMinutes(i * 7),
            };
            added.Add(m);
            state.Mailboxes.Add(m);
        }
        string[] statuses = { "Queued", "InProgress", "Completed", "Failed" };
        for (var i = 0; i < moves && i < added.Count; i++)
        {
            var m = added[i];
            var status = statuses[i % statuses.Length];
            var other = mounted[(Array.IndexOf(mounted, m.Database) + 1) % mounted.Length];
            state.MoveRequests.Add(new MoveRequestRec
            {
                Mailbox = m.Guid,
                Status = status,
                PercentComplete = status switch { "Completed" => 100, "InProgress" => 60, "Failed" => 35, _ => 0 },
                SourceDatabase = status == "Completed" ? other : m.Database,
                TargetDatabase = status == "Completed" ? m.Database : other,
                PrimaryOnly = true,
                BadItemLimit = 100,
                QueuedTimestamp = now.AddMinutes(-2 * i - 30),
                StartTimestamp = status == "Queued" ? null : now.AddMinutes(-2 * i - 20),
                CompletionTimestamp = status == "Completed" ? now.AddMinutes(-2 * i) : null,
                FailureMessage = status == "Failed" ? "The job encountered too many transient failures (60) and is quitting." : null,
            });
        }
    }

    public static int Run(string[] args)
    {
        if (args.Length < 2 || !int.TryParse(args[0], NumberStyles.Integer, CultureInfo.InvariantCulture, out var n) || n < 0 || n > 10_000_000)
        {
            Console.Error.WriteLine("usage: ExchangeSim --generate-org N OUT.json [--seed S] [--databases D] [--moves M]");
            return 2;
        }
        var seed = 1;
        var dbCount = Math.Clamp(n / 20000, 6, 60);
        int? moveCount = null;
        for (var i = 2; i + 1 < args.Length; i += 2)
        {
            if (args[i] == "--seed") seed = int.Parse(args[i + 1], CultureInfo.InvariantCulture);
            else if (args[i] == "--databases") dbCount = int.Parse(args[i + 1], CultureInfo.InvariantCulture);
            else if (args[i] == "--moves") moveCount = Math.Min(n, int.Parse(args[i + 1], CultureInfo.InvariantCulture));
        }
        var state = Build(n, dbCount, seed, moveCount);
        Store.WriteState(state, Path.GetFullPath(args[1]), indented: n <= 1000);
        return 0;
    }

    public static OrgState Build(int n, int dbCount, int seed, int? moveCount = null)
    {
        var rnd = new Random(seed);
        Guid NewGuid() => RandomGuid(rnd);
        var now = new DateTime(2026, 11, 30, 9, 0, 0);
        var state = new OrgState
        {
            Organization = "Corp",
            Domain = "corp.example.com",
            NetBiosName = "CORP",
            DomainController = "DC01.corp.example.com",
            AdministratorRoles = new List<string> { "Organization Management", "Mailbox Import Export" },
            OrganizationalUnits = Ous.Append("OU=O'Brien \\\"Quoted\\\" $Team,OU=Americas,DC=corp,DC=example,DC=com").ToList(),
        };
        string[] components =
        {
            "ServerWideOffline", "HubTransport", "FrontendTransport", "Monitoring", "RecoveryActionsEnabled", "AutoDiscoverProxy",
            "ActiveSyncProxy", "EcpProxy", "EwsProxy", "ImapProxy", "OabProxy", "OwaProxy", "PopProxy", "PushNotificationsProxy",
            "RpsProxy", "RwsProxy", "RpcProxy", "UMCallRouter", "XropProxy", "HttpProxyAvailabilityGroup", "ForwardSyncDaemon",
            "ProvisioningRps", "MapiProxy", "EdgeTransport", "HighAvailability", "SharedCache", "MailboxDeliveryProxy",
            "RoutingUpdates", "RestProxy", "DefaultProxy", "Lsass", "RoutingServices", "E4EProxy", "CafeLAMv2", "LogExportProvider",
        };
        for (var s = 1; s <= 3; s++)
        {
            var name = "EXSRV0" + s;
            state.Servers.Add(new ServerRec
            {
                Name = name,
                Fqdn = s == 3 ? "exsrv03.resource.example.net" : name.ToLowerInvariant() + ".corp.example.com",
                Site = "corp.example.com/Configuration/Sites/Default-First-Site-Name",
                WhenCreated = new DateTime(2021, 3, s, 10, 0, 0),
                Components = components.Select(c => new ComponentRec
                {
                    Component = c,
                    Requesters = c == "ForwardSyncDaemon" || c == "ProvisioningRps"
                        ? new List<RequesterStateRec> { new() { Requester = "Functional", State = "Inactive", Timestamp = new DateTime(2021, 3, s, 10, 0, 0) } }
                        : null,
                }).ToList(),
            });
        }
        for (var d = 1; d <= dbCount; d++)
        {
            var name = dbCount > 99 ? $"DB{d:D3}" : $"DB{d:D2}";
            state.Databases.Add(new DatabaseRec
            {
                Name = name,
                Server = "EXSRV0" + ((d - 1) % 3 + 1),
                EdbFilePath = $"D:\\ExchangeDatabases\\{name}\\{name}.edb",
                LogFolderPath = $"E:\\ExchangeLogs\\{name}",
                Mounted = true,
                CircularLoggingEnabled = d % 2 == 0,
                WhenCreated = new DateTime(2021, 4, 1).AddDays(d),
                LastFullBackup = now.AddDays(-1 - d % 5),
                IssueWarningQuota = 2039480320,
                ProhibitSendQuota = 2147483648,
                ProhibitSendReceiveQuota = 2469396480,
            });
        }
        foreach (var db in state.Databases)
        {
            state.SystemMailboxes.Add(new SystemMailboxRec
            {
                Guid = NewGuid().ToString(), DisplayName = "SystemMailbox{" + NewGuid() + "}", Database = db.Name,
                Kind = "SystemMailbox", ItemCount = 410, Size = 2457600, LastLogon = now.AddHours(-3),
            });
            state.SystemMailboxes.Add(new SystemMailboxRec
            {
                Guid = NewGuid().ToString(), DisplayName = "HealthMailbox-" + db.Server + "-" + db.Name, Database = db.Name,
                Kind = "MonitoringMailbox", ItemCount = 1862, Size = 18874368, LastLogon = now.AddMinutes(-5),
            });
        }
        foreach (var (name, kind) in new[] { ("Microsoft Exchange Approval Assistant", "ArbitrationMailbox"), ("Microsoft Exchange", "ArbitrationMailbox"),
                     ("Microsoft Exchange Migration", "ArbitrationMailbox"), ("Discovery Search Mailbox", "DiscoveryMailbox") })
        {
            state.SystemMailboxes.Add(new SystemMailboxRec
            {
                Guid = NewGuid().ToString(), DisplayName = name, Database = state.Databases[0].Name, Kind = kind,
                ItemCount = 40, Size = 1048576, LastLogon = now.AddHours(-9),
            });
        }
        long[] dbBytes = new long[dbCount];
        for (var i = 0; i < n; i++)
        {
            var first = First[i % First.Length];
            var last = Last[(i / First.Length) % Last.Length];
            var display = $"{first} {last} {i + 1:D7}";
            var db = i % dbCount;
            var size = (long)(rnd.NextDouble() * rnd.NextDouble() * 8L * 1024 * 1024 * 1024);
            var m = new MailboxRec
            {
                Guid = NewGuid().ToString(),
                DisplayName = display,
                Alias = "u" + (i + 1).ToString("D7", CultureInfo.InvariantCulture),
                Ou = Ous[i % Ous.Length],
                Database = state.Databases[db].Name,
                ItemCount = size / 48000,
                Size = size,
                LastLogon = i % 97 == 0 ? null : now.AddMinutes(-rnd.Next(0, 90 * 24 * 60)),
                Created = new DateTime(2021, 6, 1).AddMinutes(i % 2_000_000),
            };
            dbBytes[db] += size;
            if (i % 10 == 3)
            {
                var adb = (db + 1) % dbCount;
                var asize = (long)(rnd.NextDouble() * 4L * 1024 * 1024 * 1024);
                m.Archive = new ArchiveRec
                {
                    Guid = NewGuid().ToString(),
                    Database = state.Databases[adb].Name,
                    ItemCount = asize / 60000,
                    Size = asize,
                    LastLogon = m.LastLogon,
                };
                dbBytes[adb] += asize;
            }
            state.Mailboxes.Add(m);
        }
        for (var i = 0; i < n / 100; i++)
        {
            var size = (long)(rnd.NextDouble() * 2L * 1024 * 1024 * 1024);
            state.DisconnectedMailboxes.Add(new DisconnectedRec
            {
                Guid = NewGuid().ToString(),
                DisplayName = $"Former User {i + 1:D6}",
                Database = state.Databases[i % dbCount].Name,
                DisconnectReason = i % 2 == 0 ? "SoftDeleted" : "Disabled",
                DisconnectDate = now.AddDays(-(i % 30)),
                ItemCount = size / 50000,
                Size = size,
                LastLogon = now.AddDays(-(i % 30) - 3),
            });
        }
        for (var i = 0; i < n / 100; i++)
        {
            var owner = state.Mailboxes[(i * 97 + 11) % n];
            var delegate_ = state.Mailboxes[(i * 31 + 5) % n];
            if (owner == delegate_) continue;
            state.Permissions.Add(new PermissionRec { Mailbox = owner.Guid, User = "CORP\\" + delegate_.Alias });
        }
        if (moveCount is int many)
        {
            AddMonitorMoves(state, many, dbCount, now);
        }
        else
        {
            string[] statuses = { "Completed", "InProgress", "Queued", "Failed" };
            var moves = Math.Min(n / 1000, 1000);
            var taken = new HashSet<string>();
            for (var i = 0; i < moves; i++)
            {
                var m = state.Mailboxes[(i * 1009 + 7) % n];
                if (!taken.Add(m.Guid)) continue;
                var status = statuses[i % statuses.Length];
                var target = state.Databases[(Array.FindIndex(state.Databases.ToArray(), d => d.Name == m.Database) + 1) % dbCount].Name;
                var rec = new MoveRequestRec
                {
                    Mailbox = m.Guid,
                    Status = status,
                    PercentComplete = status switch { "Completed" => 100, "InProgress" => 45, "Failed" => 20, _ => 0 },
                    SourceDatabase = status == "Completed" ? state.Databases[(Array.FindIndex(state.Databases.ToArray(), d => d.Name == m.Database) + dbCount - 1) % dbCount].Name : m.Database,
                    TargetDatabase = status == "Completed" ? m.Database : target,
                    SourceArchiveDatabase = m.Archive?.Database,
                    TargetArchiveDatabase = m.Archive?.Database,
                    PrimaryOnly = true,
                    BadItemLimit = 100,
                    QueuedTimestamp = now.AddHours(-i - 2),
                    StartTimestamp = status == "Queued" ? null : now.AddHours(-i - 1),
                    CompletionTimestamp = status == "Completed" ? now.AddHours(-i) : null,
                    FailureMessage = status == "Failed" ? "The job encountered too many transient failures (60) and is quitting." : null,
                };
                state.MoveRequests.Add(rec);
            }
        }
        for (var d = 0; d < dbCount; d++)
        {
            state.Databases[d].DatabaseSize = dbBytes[d] + dbBytes[d] / 8 + 512L * 1024 * 1024;
            state.Databases[d].AvailableNewMailboxSpace = dbBytes[d] / 40;
        }
        return state;
    }

    // Move requests for the monitor's benchmark: one per mailbox, the states in turn.
    private static void AddMonitorMoves(OrgState state, int count, int dbCount, DateTime now)
    {
        var n = state.Mailboxes.Count;
        var index = state.Databases.Select((d, i) => (d.Name, i)).ToDictionary(x => x.Name, x => x.i);
        // A step coprime with n visits every mailbox once.
        var step = 1009;
        while (n > 0 && Gcd(step, n) != 1) step += 2;
        for (var i = 0; i < count; i++)
        {
            var m = state.Mailboxes[(int)(((long)i * step + 7) % n)];
            var target = state.Databases[(index[m.Database] + 1) % dbCount].Name;
            var r = new MoveRequestRec
            {
                Mailbox = m.Guid, SourceDatabase = m.Database, TargetDatabase = target, PrimaryOnly = true, BadItemLimit = 10,
                BatchName = "Batch " + (i / 500 + 1).ToString(CultureInfo.InvariantCulture),
                QueuedTimestamp = now.AddMinutes(-i % 1440 - 60), StartTimestamp = now.AddMinutes(-i % 1440 - 50),
                LastUpdateTimestamp = now.AddMinutes(-i % 60),
            };
            switch (i % 10)
            {
                case 0:
                    r.Status = "Completed"; r.PercentComplete = 100; r.CompletionTimestamp = r.LastUpdateTimestamp;
                    break;
                case 1:
                    r.Status = "InProgress"; r.PercentComplete = i % 80; r.Progress = new ProgressRec { PercentPerCall = 5 };
                    break;
                case 2:
                    r.Status = "InProgress"; r.PercentComplete = i % 80;
                    r.Progress = new ProgressRec { PercentPerCall = 5, StallAtPercent = 0, StallDetail = "StalledDueToTarget_MdbAvailability" };
                    break;
                case 3:
                    r.Status = "InProgress"; r.PercentComplete = i % 80; r.Progress = new ProgressRec { PercentPerCall = 0 };
                    break;
                case 4:
                    r.Status = "Queued"; r.StartTimestamp = null; r.Progress = new ProgressRec { PercentPerCall = 10 };
                    break;
                case 5:
                    r.Status = "Failed"; r.PercentComplete = i % 80; r.FailureType = "MailboxReplicationPermanentException";
                    r.FailureMessage = "The job encountered too many transient failures (60) and is quitting.";
                    r.FailureTimestamp = r.LastUpdateTimestamp;
                    break;
                case 6:
                    r.Status = "Suspended"; r.PercentComplete = i % 80; r.SuspendedTimestamp = r.LastUpdateTimestamp;
                    r.SuspendComment = "Resume after 10 P.M.";
                    break;
                case 7:
                    r.Status = "AutoSuspended"; r.PercentComplete = 95; r.SuspendWhenReadyToComplete = true;
                    break;
                case 8:
                    r.Status = "CompletionInProgress"; r.PercentComplete = 95;
                    break;
                default:
                    r.Status = "InProgress"; r.PercentComplete = i % 80; r.Progress = new ProgressRec { PercentPerCall = 10 };
                    break;
            }
            state.MoveRequests.Add(r);
        }
    }

    private static int Gcd(int a, int b) => b == 0 ? a : Gcd(b, a % b);
}
