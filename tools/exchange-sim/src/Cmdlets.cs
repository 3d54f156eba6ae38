using System.Collections;
using System.Globalization;
using System.Management.Automation;
using System.Management.Automation.Host;
using System.Management.Automation.Remoting;

namespace ExchangeSim;

// Errors that Exchange reports; the type names are those an administrator sees in the error's category.
public class ManagementObjectNotFoundException : Exception { public ManagementObjectNotFoundException(string m) : base(m) { } }
public class ManagementObjectAmbiguousException : Exception { public ManagementObjectAmbiguousException(string m) : base(m) { } }
public class TaskArgumentException : Exception { public TaskArgumentException(string m) : base(m) { } }
public class RecipientTaskException : Exception { public RecipientTaskException(string m) : base(m) { } }
public class MailboxReplicationPermanentException : Exception { public MailboxReplicationPermanentException(string m) : base(m) { } }
public class DatabaseNotMountedException : Exception { public DatabaseNotMountedException(string m) : base(m) { } }

// The work behind the module's functions. Each function binds its parameters with the
// engine's own binder and hands $PSCmdlet and $PSBoundParameters to Invoke, which journals
// the call and does the work. A returned ErrorRecord is thrown by the function, which ends
// the script: that is how a missing or damaged organisation stops a run. Get- cmdlets walk copies
// of the lists, so a change further down the same pipeline (Get-MoveRequest | Remove-MoveRequest)
// does not disturb them.
public static partial class Cmdlets
{
    private const string ResultSizeWarning =
        "By default, only the first 1000 items are returned. Use the ResultSize parameter to specify the number of items returned. To return all items, specify \"-ResultSize Unlimited\". Be aware that, depending on the actual number of items, returning all items can take a long time and consume a large amount of memory. Also, we don't recommend storing the results in a variable. Instead, pipe the results to another task or script to perform batch changes.";

    private static string sessionServer = "";

    private static readonly Dictionary<Type, string> RemoteTypeNames = new()
    {
        [typeof(ExchangeServer)] = "Deserialized.Microsoft.Exchange.Data.Directory.Management.ExchangeServer",
        [typeof(ServerComponentState)] = "Deserialized.Microsoft.Exchange.Management.Tasks.ServerComponentStatePresentationObject",
        [typeof(MailboxDatabase)] = "Deserialized.Microsoft.Exchange.Data.Directory.SystemConfiguration.MailboxDatabase",
        [typeof(Mailbox)] = "Deserialized.Microsoft.Exchange.Data.Directory.Management.Mailbox",
        [typeof(MailboxStatistics)] = "Deserialized.Microsoft.Exchange.Management.MapiTasks.Presentation.MailboxStatistics",
        [typeof(MailboxPermission)] = "Deserialized.Microsoft.Exchange.Management.RecipientTasks.MailboxAcePresentationObject",
        [typeof(MoveRequest)] = "Deserialized.Microsoft.Exchange.Data.Directory.Management.MoveRequest",
        [typeof(MoveRequestStatistics)] = "Deserialized.Microsoft.Exchange.Management.MailboxReplicationService.MoveRequestStatistics",
        [typeof(OrganizationalUnit)] = "Deserialized.Microsoft.Exchange.Data.Directory.Management.ExtendedOrganizationalUnit",
        [typeof(MailboxExportRequest)] = "Deserialized.Microsoft.Exchange.Management.MailboxReplicationService.MailboxExportRequest",
    };

    // The remote session runs one pipeline at a time. While a cmdlet of one pipeline streams its
    // output, a cmdlet called from another pipeline (a script block downstream, a calculated
    // property) fails; cmdlets piped into each other share the pipeline and are fine.
    private static object? streamingPipeline;

    private static readonly System.Reflection.PropertyInfo? PipelineProcessorProperty =
        Type.GetType("System.Management.Automation.MshCommandRuntime, System.Management.Automation")
            ?.GetProperty("PipelineProcessor", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Public);

    private static object? PipelineOf(PSCmdlet cmdlet) => PipelineProcessorProperty?.GetValue(cmdlet.CommandRuntime);

    public static ErrorRecord? Invoke(PSCmdlet cmdlet, IDictionary bound)
    {
        var name = cmdlet.MyInvocation.MyCommand.Name;
        try
        {
            Faults.BeforeCall(cmdlet, name);
            Journal.Write(name, bound, WhatIfInEffect(cmdlet, bound));
            Costs.Call(cmdlet, name);
            var call = new Call(cmdlet, bound, name);
            if (streamingPipeline is not null && name is not ("New-PSSession" or "Import-PSSession" or "Remove-PSSession") &&
                !ReferenceEquals(streamingPipeline, call.Pipeline))
            {
                cmdlet.WriteError(new ErrorRecord(
                    new PSInvalidOperationException("Pipeline not executed because a pipeline is already executing. Pipelines cannot be executed concurrently."),
                    "RemotePipelineExecutionFailed", ErrorCategory.OperationStopped, null));
                return null;
            }
            switch (name)
            {
                case "New-PSSession": NewPSSession(call); break;
                case "Import-PSSession": break; // the module does the import; only the journal line is needed here
                case "Remove-PSSession": RemovePSSession(call); break;
                case "Get-ExchangeServer": GetExchangeServer(call); break;
                case "Get-ServerComponentState": GetServerComponentState(call); break;
                case "Set-ServerComponentState": SetServerComponentState(call); break;
                case "Get-MailboxDatabase": GetMailboxDatabase(call); break;
                case "Mount-Database": SetMounted(call, true); break;
                case "Dismount-Database": SetMounted(call, false); break;
                case "Set-MailboxDatabase": SetMailboxDatabase(call); break;
                case "Get-Mailbox": GetMailbox(call); break;
                case "Get-MailboxStatistics": GetMailboxStatistics(call); break;
                case "Get-MailboxPermission": GetMailboxPermission(call); break;
                case "Remove-MailboxPermission": RemoveMailboxPermission(call); break;
                case "Get-MoveRequest": GetMoveRequest(call); break;
                case "Get-MoveRequestStatistics": GetMoveRequestStatistics(call); break;
                case "New-MoveRequest": NewMoveRequest(call); break;
                case "Remove-MoveRequest": RemoveMoveRequest(call); break;
                case "Remove-Mailbox": RemoveMailbox(call); break;
                case "Remove-StoreMailbox": RemoveStoreMailbox(call); break;
                case "New-MailboxExportRequest": NewMailboxExportRequest(call); break;
                case "Get-MailboxExportRequest": GetMailboxExportRequest(call); break;
                case "Get-MailboxExportRequestStatistics": GetMailboxExportRequestStatistics(call); break;
                case "Suspend-MoveRequest": SuspendRequest(call, export: false); break;
                case "Resume-MoveRequest": ResumeRequest(call, export: false); break;
                case "Set-MoveRequest": SetRequest(call, export: false); break;
                case "Suspend-MailboxExportRequest": SuspendRequest(call, export: true); break;
                case "Resume-MailboxExportRequest": ResumeRequest(call, export: true); break;
                case "Set-MailboxExportRequest": SetRequest(call, export: true); break;
                case "Get-OrganizationalUnit": GetOrganizationalUnit(call); break;
                default:
                    return new ErrorRecord(new NotSupportedException($"The simulated organisation has no implementation of {name}."), "NotImplemented", ErrorCategory.NotImplemented, null);
            }
            return null;
        }
        catch (StateException e)
        {
            return new ErrorRecord(e, "ExchangeSimStateUnavailable", ErrorCategory.ResourceUnavailable, null);
        }
        catch (RuntimeException)
        {
            // Pipeline stops, -ErrorAction Stop and the like belong to the engine.
            throw;
        }
        catch (Exception e) when (e is IOException or UnauthorizedAccessException)
        {
            return new ErrorRecord(e, "ExchangeSimIOError", ErrorCategory.WriteError, null);
        }
        catch (Exception e)
        {
            // A case the simulation does not cover fails this call only, as a cmdlet error would.
            cmdlet.WriteError(new ErrorRecord(e, "ExchangeSimUnsupported", ErrorCategory.NotSpecified, null));
            return null;
        }
    }

    // Whether a call that could change something only says what it would do: -WhatIf on the call,
    // or $WhatIfPreference where the caller set it. Commands without ShouldProcess have no WhatIf.
    private static bool WhatIfInEffect(PSCmdlet cmdlet, IDictionary bound)
    {
        if (!cmdlet.MyInvocation.MyCommand.Parameters.ContainsKey("WhatIf")) return false;
        if (bound.Contains("WhatIf"))
            return bound["WhatIf"] switch { SwitchParameter s => s.IsPresent, bool b => b, _ => false };
        return LanguagePrimitives.IsTrue(cmdlet.SessionState.PSVariable.GetValue("WhatIfPreference"));
    }

    // Commands a role grants: the session offers only those of the signed-in administrator's roles.
    private static readonly (string role, string[] commands)[] RoleGatedCommands =
    {
        ("Mailbox Import Export", new[]
        {
            "New-MailboxExportRequest", "Get-MailboxExportRequest", "Get-MailboxExportRequestStatistics", "Suspend-MailboxExportRequest",
            "Resume-MailboxExportRequest", "Set-MailboxExportRequest",
        }),
    };

    public static string[] ParametersNotGranted() => Store.Org.State.ParametersNotGranted?.ToArray() ?? Array.Empty<string>();

    public static string[] CommandsNotGranted()
    {
        var roles = Store.Org.State.AdministratorRoles;
        return RoleGatedCommands.Where(g => !roles.Contains(g.role, StringComparer.OrdinalIgnoreCase)).SelectMany(g => g.commands).ToArray();
    }

    // Gives the temporary module the version and description of a real session's proxy module,
    // which the import prints.
    public static void DescribeImportedModule(PSModuleInfo module, SimPSSession session)
    {
        var setter = typeof(PSModuleInfo).GetMethod("SetVersion", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic);
        setter?.Invoke(module, new object[] { new Version(1, 0) });
        module.Description = $"Implicit remoting for http://{session.ComputerName}/powershell";
    }

    private sealed class Call
    {
        public Call(PSCmdlet cmdlet, IDictionary bound, string name)
        {
            Cmdlet = cmdlet;
            Bound = bound;
            Name = name;
        }

        public PSCmdlet Cmdlet { get; }
        public object? Pipeline => pipeline ??= PipelineOf(Cmdlet);
        private object? pipeline;
        public IDictionary Bound { get; }
        public string Name { get; }

        public bool Has(string p) => Bound.Contains(p);

        public object? Raw(string p)
        {
            var v = Bound.Contains(p) ? Bound[p] : null;
            return v is PSObject o ? o.BaseObject : v;
        }

        public T? Get<T>(string p) where T : class => Raw(p) as T;

        public string? Str(string p) => Raw(p)?.ToString();

        public bool Switch(string p) => Raw(p) switch
        {
            SwitchParameter s => s.IsPresent,
            bool b => b,
            _ => false,
        };

        // Objects come out of a remote session as property bags named after Exchange's types.
        public void Write(object o)
        {
            Costs.Object(Cmdlet, Name);
            var wrapped = NestedCollectionsOf(o.GetType()).Length > 0 ? Deserialized(o) : PSObject.AsPSObject(o);
            if (RemoteTypeNames.TryGetValue(o.GetType(), out var typeName)) wrapped.TypeNames.Insert(0, typeName);
            var outer = streamingPipeline;
            streamingPipeline = Pipeline;
            try
            {
                Cmdlet.WriteObject(wrapped);
            }
            finally
            {
                streamingPipeline = outer;
            }
        }

        public void Warn(string text) => Cmdlet.WriteWarning(text);

        public void Error(Exception e, ErrorCategory category = ErrorCategory.NotSpecified, object? target = null)
        {
            var id = string.Format(CultureInfo.InvariantCulture,
                "[Server={0},RequestId={1},TimeStamp={2:M/d/yyyy h:mm:ss tt}] [FailureCategory=Cmdlet-{3}] {4:X8},Microsoft.Exchange.Management.{5}",
                string.IsNullOrEmpty(sessionServer) ? "EXSRV" : sessionServer, Guid.NewGuid(), DateTime.UtcNow, e.GetType().Name,
                (uint)StringComparer.Ordinal.GetHashCode(e.Message), Name.Replace("-", ""));
            Cmdlet.WriteError(new ErrorRecord(e, id, category, target));
        }

        public void NotFound(string id) =>
            Error(new ManagementObjectNotFoundException($"The operation couldn't be performed because object '{id}' couldn't be found on '{Store.Org.DomainController}'."));

        public void Ambiguous(string id) =>
            Error(new ManagementObjectAmbiguousException($"The operation couldn't be performed because '{id}' matches multiple entries."));

        // The engine's own confirmation; in a non-interactive run a needed prompt fails as it would in pwsh.
        // Exchange hands the engine one sentence that names the object, so -WhatIf prints
        // "What if: <message>" rather than PowerShell's "Performing the operation ... on target ...".
        public bool ShouldProcess(string target, string message)
        {
            // The server says what it would do in the session's UI language.
            if (WhatIfInEffect(Cmdlet, Bound) && SessionCulture.UI.TwoLetterISOLanguageName != "en")
            {
                Cmdlet.Host.UI.WriteLine(SessionCulture.WhatIfPrefix(SessionCulture.UI) + message);
                return false;
            }
            try
            {
                return Cmdlet.ShouldProcess(message, "Are you sure you want to perform this action?\n" + message, "Confirm");
            }
            catch (Exception e) when (e is HostException or PSInvalidOperationException)
            {
                Cmdlet.WriteError(e is IContainsErrorRecord r ? r.ErrorRecord : new ErrorRecord(e, "ShouldProcessFailed", ErrorCategory.InvalidOperation, target));
                return false;
            }
        }
    }

    // ---------------------------------------------------------------- serialization

    // A remote session serializes what it sends at depth 1 (PSSerializer, the remoting depth): the
    // object's own properties keep their values, a collection inside it keeps its entries, and each
    // entry that is no string or number arrives as its text. Objects without such a collection are
    // handed on as they are (their texts are computed when read, which the large queries need); the
    // others are rebuilt here as the serializer would give them back.
    private static readonly System.Collections.Concurrent.ConcurrentDictionary<Type, System.Reflection.PropertyInfo[]> nestedCollections = new();

    private static bool KeptAsValue(Type t) =>
        t.IsPrimitive || t == typeof(string) || t == typeof(decimal) || t == typeof(Guid) || t == typeof(DateTime) || t == typeof(TimeSpan);

    private static System.Reflection.PropertyInfo[] NestedCollectionsOf(Type type) =>
        nestedCollections.GetOrAdd(type, t => t.GetProperties(System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.Instance)
            .Where(p => p.PropertyType != typeof(string) && typeof(IEnumerable).IsAssignableFrom(p.PropertyType) &&
                        !(ElementType(p.PropertyType) is { } e && KeptAsValue(e)))
            .ToArray());

    private static Type? ElementType(Type t) =>
        t.IsArray ? t.GetElementType() : t.IsGenericType && t.GetGenericArguments().Length == 1 ? t.GetGenericArguments()[0] : null;

    private static PSObject Deserialized(object o)
    {
        var nested = NestedCollectionsOf(o.GetType());
        var bag = new PSObject();
        foreach (var p in o.GetType().GetProperties(System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.Instance))
        {
            var value = p.GetValue(o);
            if (value is IEnumerable entries && Array.IndexOf(nested, p) >= 0)
            {
                var texts = new ArrayList();
                foreach (var entry in entries)
                    texts.Add(entry is null || KeptAsValue(entry.GetType()) ? entry : entry.ToString());
                value = texts;
            }
            bag.Properties.Add(new PSNoteProperty(p.Name, value));
        }
        bag.TypeNames.Clear();
        bag.TypeNames.Add("Deserialized.System.Object");
        return bag;
    }

    // ---------------------------------------------------------------- resolution

    private static ServerRec? ResolveServer(Call c, object? id)
    {
        var org = Store.Org;
        if (id is ServerIdParameter sp && sp.Current<ServerRec>() is { } rec) return rec;
        var text = id?.ToString() ?? "";
        var s = org.FindServerRec(text);
        if (s is null) c.NotFound(text);
        return s;
    }

    private static DatabaseRec? ResolveDatabase(Call c, object? id)
    {
        var org = Store.Org;
        if (id is DatabaseIdParameter dp && dp.Current<DatabaseRec>() is { } rec) return rec;
        var text = id?.ToString() ?? "";
        var d = org.FindDatabaseRec(text);
        if (d is null) c.NotFound(text);
        return d;
    }

    private static MailboxRec? ResolveMailbox(Call c, object? id)
    {
        var org = Store.Org;
        if (id is IdParameter p && p.Current<MailboxRec>() is { } rec) return rec;
        if (id is IdParameter { Source: Mailbox mb }) return org.MailboxByGuid(mb.ExchangeGuid.ToString());
        var text = id?.ToString() ?? "";
        var found = org.FindMailboxes(text);
        if (found.Count == 1) return found[0];
        if (found.Count == 0) c.NotFound(text);
        else c.Ambiguous(text);
        return null;
    }

    private static MoveRequestRec? ResolveMoveRequest(Call c, object? id)
    {
        var org = Store.Org;
        if (id is MoveRequestIdParameter p && p.Current<MoveRequestRec>() is { } rec) return rec;
        MailboxRec? m = id is MoveRequestIdParameter { Source: MoveRequest mr } ? org.MailboxByGuid(mr.ExchangeGuid.ToString())
            : id is MoveRequestIdParameter { Source: MoveRequestStatistics ms } ? org.MailboxByGuid(ms.ExchangeGuid.ToString())
            : null;
        if (m is null)
        {
            m = ResolveMailbox(c, id?.ToString() ?? "");
            if (m is null) return null;
        }
        var r = org.MoveRequestOf(m);
        if (r is null)
            c.Error(new ManagementObjectNotFoundException($"Couldn't find a move request that corresponds to the specified identity '{id}'."));
        return r;
    }

    private static bool InSubtree(Org org, MailboxRec m, string ouKey)
    {
        var k = org.OuKey(m.Ou);
        return k is not null && (k == ouKey || k.EndsWith("\u0001" + ouKey, StringComparison.Ordinal));
    }

    // ---------------------------------------------------------------- session

    private static void NewPSSession(Call c)
    {
        if (Environment.GetEnvironmentVariable("EXCHANGE_SIM_NO_WSMAN") == "1")
        {
            // pwsh 7.4 and later on Linux and macOS ship no WSMan client.
            c.Cmdlet.WriteError(new ErrorRecord(
                new PSRemotingTransportException("This parameter set requires WSMan, and no supported WSMan client library was found. WSMan is either not installed or unavailable for this system."),
                "System.Management.Automation.Remoting.PSRemotingDataStructureException", ErrorCategory.ResourceUnavailable, null));
            return;
        }
        var org = Store.Org;
        var configuration = c.Str("ConfigurationName") ?? "Microsoft.PowerShell";
        var targets = new List<(string host, Uri? uri)>();
        if (c.Raw("ConnectionUri") is IEnumerable uris && c.Raw("ConnectionUri") is not string)
        {
            foreach (var u in uris) targets.Add((HostOf(u as Uri) ?? u?.ToString() ?? "", u as Uri));
        }
        else if (c.Raw("ConnectionUri") is Uri single)
        {
            targets.Add((HostOf(single)!, single));
        }
        if (c.Raw("ComputerName") is IEnumerable names and not string)
        {
            foreach (var n in names) targets.Add((n?.ToString() ?? "", null));
        }
        else if (c.Raw("ComputerName") is string one)
        {
            targets.Add((one, null));
        }
        if (targets.Count == 0) targets.Add(("localhost", null));

        foreach (var (host, uri) in targets)
        {
            var server = org.FindServerRec(host);
            string? failure = null;
            var errorId = "PSSessionOpenFailed";
            if (server is null)
            {
                failure = $"WinRM cannot process the request. The following error occurred while using Kerberos authentication: Cannot find the computer {host}. Verify that the computer exists on the network and that the name provided is spelled correctly. For more information, see the about_Remote_Troubleshooting Help topic.";
                errorId = "NetworkPathNotFound,PSSessionOpenFailed";
            }
            else if (uri is null || !(uri.Scheme is "http" or "https") ||
                     !string.Equals(uri.AbsolutePath.TrimEnd('/'), "/powershell", StringComparison.OrdinalIgnoreCase))
            {
                failure = "The WinRM client sent a request to an HTTP server and got a response saying the requested HTTP URL was not available. This is usually returned by a HTTP server that does not support the WS-Management protocol. For more information, see the about_Remote_Troubleshooting Help topic.";
                errorId = "URLNotAvailable,PSSessionOpenFailed";
            }
            else if (!string.Equals(configuration, "Microsoft.Exchange", StringComparison.OrdinalIgnoreCase))
            {
                failure = $"The WS-Management service cannot process the request. Cannot find the {configuration} session configuration in the WSMan: drive on the {host} computer. For more information, see the about_Remote_Troubleshooting Help topic.";
                errorId = "InvalidResourceUri,PSSessionOpenFailed";
            }
            if (failure is not null)
            {
                var e = new PSRemotingTransportException($"[{host}] Connecting to remote server {host} failed with the following error message : {failure}");
                c.Cmdlet.WriteError(new ErrorRecord(e, errorId, ErrorCategory.OpenError, null));
                continue;
            }
            // Exchange counts the user's shells across all runs; one too many is refused as WinRM refuses it.
            var refused = Sessions.Open(out var sessionId);
            if (refused is not null)
            {
                var e = new PSRemotingTransportException($"[{host}] Connecting to remote server {host} failed with the following error message : The WS-Management service cannot process the request. {refused} Close existing shells or raise the quota for this user. For more information, see the about_Remote_Troubleshooting Help topic.");
                c.Cmdlet.WriteError(new ErrorRecord(e, "-2144108094,PSSessionOpenFailed", ErrorCategory.OpenError, null));
                continue;
            }
            // The session's culture is the client's unless the session options name one.
            var option = c.Raw("SessionOption") as PSSessionOption;
            SessionCulture.Current = option?.Culture ?? CultureInfo.CurrentCulture;
            SessionCulture.UI = option?.UICulture ?? CultureInfo.CurrentUICulture;
            sessionServer = server!.Name;
            c.Write(new SimPSSession(host, "Microsoft.Exchange", server, sessionId));
        }
    }

    private static void RemovePSSession(Call c)
    {
        if (c.Raw("Session") is not IEnumerable sessions) return;
        foreach (var o in sessions)
        {
            if ((o is PSObject p ? p.BaseObject : o) is SimPSSession s && s.Open)
            {
                // PowerShell's own cmdlet honours -WhatIf and $WhatIfPreference: the session then stays open.
                if (!c.Cmdlet.ShouldProcess(s.ComputerName)) continue;
                s.Open = false;
                Sessions.Remove(s.SessionId);
            }
        }
    }

    // The host as the caller spelled it: Uri.Host folds it to lower case.
    private static string? HostOf(Uri? uri)
    {
        if (uri is null) return null;
        var m = System.Text.RegularExpressions.Regex.Match(uri.OriginalString, @"^[A-Za-z][A-Za-z0-9+.-]*://(?:[^@/]*@)?(\[[^\]]*\]|[^:/?#]*)");
        return m.Success && m.Groups[1].Value.Length > 0 ? m.Groups[1].Value : uri.Host;
    }

    // ---------------------------------------------------------------- servers

    private static void GetExchangeServer(Call c)
    {
        var org = Store.Org;
        if (c.Has("Identity"))
        {
            var s = ResolveServer(c, c.Raw("Identity"));
            if (s is not null) c.Write(org.ToServer(s));
            return;
        }
        if (c.Has("Domain") && !string.Equals(c.Str("Domain")?.Trim().TrimEnd('.'), org.Domain, StringComparison.OrdinalIgnoreCase)) return;
        foreach (var s in org.State.Servers.ToArray()) c.Write(org.ToServer(s));
    }

    // Components that keep their own state while the whole server is offline.
    private static readonly HashSet<string> OutsideServerWideOffline = new(StringComparer.OrdinalIgnoreCase)
    {
        "ServerWideOffline", "Monitoring", "RecoveryActionsEnabled",
    };

    // A component is Inactive while any requester holds it Inactive (Draining likewise), and every
    // component but Monitoring and RecoveryActionsEnabled is Inactive while ServerWideOffline is.
    private static string ComponentState(ServerRec s, ComponentRec comp)
    {
        static string Own(ComponentRec c)
        {
            var states = c.Requesters ?? new List<RequesterStateRec>();
            if (states.Any(r => string.Equals(r.State, "Inactive", StringComparison.OrdinalIgnoreCase))) return "Inactive";
            if (states.Any(r => string.Equals(r.State, "Draining", StringComparison.OrdinalIgnoreCase))) return "Draining";
            return "Active";
        }
        if (!OutsideServerWideOffline.Contains(comp.Component))
        {
            var offline = s.Components.FirstOrDefault(x => string.Equals(x.Component, "ServerWideOffline", StringComparison.OrdinalIgnoreCase));
            if (offline is not null && Own(offline) == "Inactive") return "Inactive";
        }
        return Own(comp);
    }

    private static void GetServerComponentState(Call c)
    {
        var s = ResolveServer(c, c.Raw("Identity"));
        if (s is null) return;
        var only = c.Str("Component");
        foreach (var comp in s.Components.ToArray())
        {
            if (only is not null && !string.Equals(only, comp.Component, StringComparison.OrdinalIgnoreCase)) continue;
            c.Write(new ServerComponentState
            {
                Identity = s.Name,
                ServerFqdn = s.Fqdn,
                Component = comp.Component,
                State = ComponentState(s, comp),
                LocalStates = RequesterStates(comp),
                RemoteStates = RequesterStates(comp),
            });
        }
    }

    private static List<ComponentRequesterState> RequesterStates(ComponentRec comp) =>
        (comp.Requesters ?? new List<RequesterStateRec>())
            .Select(r => new ComponentRequesterState { Requester = r.Requester, State = r.State, Timestamp = r.Timestamp })
            .ToList();

    private static void SetServerComponentState(Call c)
    {
        Store.BeginChange();
        var s = ResolveServer(c, c.Raw("Identity"));
        if (s is null) return;
        var name = c.Str("Component") ?? "";
        var comp = s.Components.FirstOrDefault(x => string.Equals(x.Component, name, StringComparison.OrdinalIgnoreCase));
        if (comp is null)
        {
            c.Error(new TaskArgumentException($"The component '{name}' isn't valid on server '{s.Name}'."), ErrorCategory.InvalidArgument, name);
            return;
        }
        var state = c.Raw("State")!.ToString()!;
        var requester = c.Raw("Requester")!.ToString()!;
        if (!c.ShouldProcess(s.Name, $"Setting the state of component \"{comp.Component}\" on server \"{s.Name}\" to \"{state}\" for requester \"{requester}\".")) return;
        // Each requester keeps its own entry; setting one leaves the others' holds in place.
        comp.Requesters ??= new List<RequesterStateRec>();
        comp.Requesters.RemoveAll(r => string.Equals(r.Requester, requester, StringComparison.OrdinalIgnoreCase));
        comp.Requesters.Add(new RequesterStateRec { Requester = requester, State = state, Timestamp = DateTime.UtcNow });
        Store.MarkChanged();
    }

    // ---------------------------------------------------------------- databases

    private static void GetMailboxDatabase(Call c)
    {
        var org = Store.Org;
        var status = c.Switch("Status");
        if (c.Has("Identity"))
        {
            var d = ResolveDatabase(c, c.Raw("Identity"));
            if (d is not null) c.Write(org.ToDatabase(d, status));
            return;
        }
        ServerRec? server = null;
        if (c.Has("Server"))
        {
            server = ResolveServer(c, c.Raw("Server"));
            if (server is null) return;
        }
        foreach (var d in org.State.Databases.ToArray())
        {
            if (server is not null && org.ServerOf(d) != server) continue;
            c.Write(org.ToDatabase(d, status));
        }
    }

    private static void SetMounted(Call c, bool mount)
    {
        Store.BeginChange();
        var d = ResolveDatabase(c, c.Raw("Identity"));
        if (d is null) return;
        var message = mount ? $"Mounting database \"{d.Name}\"."
                            : $"Dismounting database \"{d.Name}\". This may result in reduced availability for mailboxes in the database.";
        if (!c.ShouldProcess(d.Name, message)) return;
        if (d.Mounted == mount) return;
        if (mount && d.MissingLogs && !c.Switch("AcceptDataLoss"))
        {
            // -Confirm:$false does not answer this question; only -AcceptDataLoss does.
            try
            {
                if (!c.Cmdlet.ShouldContinue($"Log files that database \"{d.Name}\" needs are missing. Mounting it will lose the data in them. Do you want to mount it anyway?", "Accept data loss"))
                    return;
            }
            catch (Exception e) when (e is HostException or PSInvalidOperationException)
            {
                c.Cmdlet.WriteError(e is IContainsErrorRecord r ? r.ErrorRecord : new ErrorRecord(e, "ShouldContinueFailed", ErrorCategory.InvalidOperation, d.Name));
                return;
            }
            d.MissingLogs = false;
        }
        d.Mounted = mount;
        Store.MarkChanged();
    }

    private static void SetMailboxDatabase(Call c)
    {
        Store.BeginChange();
        var d = ResolveDatabase(c, c.Raw("Identity"));
        if (d is null) return;
        if (!c.ShouldProcess(d.Name, $"Setting mailbox database \"{d.Name}\".")) return;
        if (c.Raw("CircularLoggingEnabled") is bool circular && circular != d.CircularLoggingEnabled)
        {
            d.CircularLoggingEnabled = circular;
            c.Warn($"The circular logging setting of database \"{d.Name}\" takes effect after the database is dismounted and mounted again.");
        }
        if (c.Raw("MountAtStartup") is bool atStartup) d.MountAtStartup = atStartup;
        Store.MarkChanged();
    }

    // ---------------------------------------------------------------- mailboxes

    private static void GetMailbox(Call c)
    {
        var org = Store.Org;
        if (c.Has("Identity"))
        {
            var m = ResolveMailbox(c, c.Raw("Identity"));
            if (m is not null) c.Write(org.ToMailbox(m));
            return;
        }
        string? ouKey = null;
        if (c.Has("OrganizationalUnit"))
        {
            ouKey = SingleOu(c, c.Str("OrganizationalUnit")!, withDomain: true);
            if (ouKey is null) return;
        }
        DatabaseRec? db = null;
        if (c.Has("Database"))
        {
            db = ResolveDatabase(c, c.Raw("Database"));
            if (db is null) return;
        }
        ServerRec? server = null;
        if (c.Has("Server"))
        {
            server = ResolveServer(c, c.Raw("Server"));
            if (server is null) return;
        }
        var archiveOnly = c.Switch("Archive");
        var limit = c.Raw("ResultSize") is UnlimitedCount rs ? rs.Limit : 1000u;
        uint written = 0;
        foreach (var m in org.State.Mailboxes.ToArray())
        {
            if (ouKey is not null && !InSubtree(org, m, ouKey)) continue;
            if (db is not null && !string.Equals(m.Database, db.Name, StringComparison.OrdinalIgnoreCase)) continue;
            if (server is not null && (org.FindDatabaseRec(m.Database) is not { } mdb || org.ServerOf(mdb) != server)) continue;
            if (archiveOnly && m.Archive is null) continue;
            if (limit is not null && written >= limit)
            {
                if (!c.Has("ResultSize")) c.Warn(ResultSizeWarning);
                break;
            }
            c.Write(org.ToMailbox(m));
            written++;
        }
    }

    private static bool CheckMounted(Call c, Org org, DatabaseRec db)
    {
        if (db.Mounted) return true;
        c.Error(new DatabaseNotMountedException($"Couldn't connect to the mailbox database \"{db.Name}\" because it isn't mounted on server \"{org.ServerOf(db).Fqdn}\"."), ErrorCategory.ResourceUnavailable, db.Name);
        return false;
    }

    private static void GetMailboxStatistics(Call c)
    {
        var org = Store.Org;
        var archive = c.Switch("Archive");
        if (c.Has("Identity"))
        {
            var idText = c.Str("Identity") ?? "";
            if (Guid.TryParse(idText, out var idGuid))
            {
                // A statistics row's own Identity: the GUID of a system mailbox or of an archive.
                var sm = org.State.SystemMailboxes.FirstOrDefault(x => Guid.TryParse(x.Guid, out var sg) && sg == idGuid);
                if (sm is not null)
                {
                    var sdb = org.FindDatabaseRec(sm.Database);
                    if (sdb is null || CheckMounted(c, org, sdb)) c.Write(org.ToStatistics(sm));
                    return;
                }
                if (org.MailboxByArchiveGuid(idGuid) is { } owner) archive = true;
            }
            var m = ResolveMailbox(c, c.Raw("Identity"));
            if (m is null) return;
            if (archive && m.Archive is null)
            {
                c.Error(new RecipientTaskException($"The mailbox '{org.MailboxIdentity(m)}' doesn't have an archive."));
                return;
            }
            var db = org.FindDatabaseRec(archive ? m.Archive!.Database : m.Database);
            if (db is not null && !CheckMounted(c, org, db)) return;
            if (!archive && !m.InStore)
            {
                c.Warn($"The user hasn't logged on to mailbox '{org.MailboxIdentity(m)}' ('{m.Guid}'), so there is no data to return. After the user logs on, this warning will no longer appear.");
                return;
            }
            c.Write(org.ToStatistics(m, archive));
            return;
        }

        var dbs = new HashSet<string>(StringComparer.OrdinalIgnoreCase);
        if (c.Has("Database"))
        {
            var d = ResolveDatabase(c, c.Raw("Database"));
            if (d is null || !CheckMounted(c, org, d)) return;
            dbs.Add(d.Name);
        }
        else if (c.Has("Server"))
        {
            var s = ResolveServer(c, c.Raw("Server"));
            if (s is null) return;
            foreach (var d in org.State.Databases.ToArray())
            {
                if (org.ServerOf(d) != s) continue;
                if (CheckMounted(c, org, d)) dbs.Add(d.Name);
            }
        }
        else
        {
            c.Error(new TaskArgumentException("Specify the Identity, Database or Server parameter."), ErrorCategory.InvalidArgument);
            return;
        }
        if (dbs.Count == 0) return;
        foreach (var sm in org.State.SystemMailboxes.ToArray())
        {
            if (dbs.Contains(sm.Database)) c.Write(org.ToStatistics(sm));
        }
        foreach (var m in org.State.Mailboxes.ToArray())
        {
            if (dbs.Contains(m.Database) && m.InStore) c.Write(org.ToStatistics(m, false));
            if (m.Archive is not null && dbs.Contains(m.Archive.Database)) c.Write(org.ToStatistics(m, true));
        }
        foreach (var d in org.State.DisconnectedMailboxes.ToArray())
        {
            if (dbs.Contains(d.Database)) c.Write(org.ToStatistics(d));
        }
    }

    private static readonly (string user, string[] rights, bool deny, bool inherited)[] DefaultAces =
    {
        ("NT AUTHORITY\\SELF", new[] { "FullAccess", "ReadPermission" }, false, false),
        ("{0}\\Administrator", new[] { "FullAccess" }, true, true),
        ("{0}\\Domain Admins", new[] { "FullAccess" }, true, true),
        ("{0}\\Enterprise Admins", new[] { "FullAccess" }, true, true),
        ("{0}\\Organization Management", new[] { "FullAccess" }, true, true),
        ("NT AUTHORITY\\SYSTEM", new[] { "FullAccess" }, false, true),
        ("NT AUTHORITY\\NETWORK SERVICE", new[] { "ReadPermission" }, false, true),
        ("{0}\\Exchange Servers", new[] { "FullAccess", "ReadPermission" }, false, true),
        ("{0}\\Exchange Trusted Subsystem", new[] { "FullAccess", "DeleteItem", "ReadPermission", "ChangePermission", "ChangeOwner" }, false, true),
        ("{0}\\Managed Availability Servers", new[] { "ReadPermission" }, false, true),
    };

    private static IEnumerable<MailboxPermission> PermissionsOf(Org org, MailboxRec m)
    {
        var identity = org.MailboxIdentity(m);
        var first = true;
        foreach (var (user, rights, deny, inherited) in DefaultAces)
        {
            yield return new MailboxPermission
            {
                Identity = identity,
                User = string.Format(CultureInfo.InvariantCulture, user, org.State.NetBiosName),
                AccessRights = rights,
                Deny = deny,
                IsInherited = inherited,
                InheritanceType = "All",
            };
            if (first)
            {
                first = false;
                foreach (var p in org.State.Permissions.ToArray())
                {
                    if (!string.Equals(p.Mailbox, m.Guid, StringComparison.OrdinalIgnoreCase)) continue;
                    yield return new MailboxPermission
                    {
                        Identity = identity,
                        User = p.User,
                        AccessRights = p.AccessRights.ToArray(),
                        Deny = p.Deny,
                        IsInherited = p.IsInherited,
                        InheritanceType = "All",
                    };
                }
            }
        }
    }

    // The account an identity names: "DOMAIN\name" as given, or the account of the mailbox it names.
    private static string? ResolvePrincipal(Call c, object? id)
    {
        var text = id?.ToString() ?? "";
        if (text.Contains('\\')) return text;
        var found = Store.Org.FindMailboxes(text);
        if (found.Count == 1) return Store.Org.Account(found[0]);
        if (found.Count == 0) c.NotFound(text);
        else c.Ambiguous(text);
        return null;
    }

    private static void GetMailboxPermission(Call c)
    {
        var org = Store.Org;
        var m = ResolveMailbox(c, c.Raw("Identity"));
        if (m is null) return;
        string? user = null;
        if (c.Has("User"))
        {
            user = ResolvePrincipal(c, c.Raw("User"));
            if (user is null) return;
        }
        foreach (var p in PermissionsOf(org, m))
        {
            if (user is not null && !string.Equals(p.User, user, StringComparison.OrdinalIgnoreCase)) continue;
            c.Write(p);
        }
    }

    private static void RemoveMailboxPermission(Call c)
    {
        var org = Store.BeginChange();
        var m = ResolveMailbox(c, c.Raw("Identity"));
        if (m is null) return;
        var user = ResolvePrincipal(c, c.Raw("User"));
        if (user is null) return;
        var rights = (c.Raw("AccessRights") as IEnumerable)?.Cast<object>().Select(r => r.ToString()!).ToList() ?? new List<string>();
        var deny = c.Switch("Deny");
        var identity = org.MailboxIdentity(m);
        if (!c.ShouldProcess(identity, $"Removing mailbox permission \"{identity}\" for user \"{user}\" with access rights \"{string.Join(", ", rights)}\".")) return;

        var matches = org.State.Permissions.Where(p =>
            string.Equals(p.Mailbox, m.Guid, StringComparison.OrdinalIgnoreCase) &&
            string.Equals(p.User, user, StringComparison.OrdinalIgnoreCase) &&
            p.Deny == deny &&
            p.AccessRights.Any(r => rights.Contains(r, StringComparer.OrdinalIgnoreCase))).ToList();
        var explicitOnes = matches.Where(p => !p.IsInherited).ToList();
        foreach (var p in matches.Where(p => p.IsInherited))
        {
            c.Warn($"An inherited access control entry has been specified: [Rights: {string.Join(", ", p.AccessRights)}, ControlType: {(p.Deny ? "Deny" : "Allow")}]  [Principal: {p.User}] and was ignored on object \"{org.MailboxDn(m)}\".");
        }
        if (explicitOnes.Count == 0)
        {
            if (matches.Count == 0)
                c.Warn($"Can't remove the access control entry on the object \"{org.MailboxDn(m)}\" for account \"{user}\" because the ACE doesn't exist on the object.");
            return;
        }
        foreach (var p in explicitOnes)
        {
            p.AccessRights.RemoveAll(r => rights.Contains(r, StringComparer.OrdinalIgnoreCase));
            if (p.AccessRights.Count == 0) org.State.Permissions.Remove(p);
        }
        Store.MarkChanged();
    }

    private static void RemoveMailbox(Call c)
    {
        var org = Store.BeginChange();
        // The Discovery Search Mailbox is a user mailbox with an account of its own: Remove-Mailbox takes it.
        var idText = c.Raw("Identity")?.ToString() ?? "";
        var discovery = org.State.SystemMailboxes.FirstOrDefault(sm => sm.Kind == "DiscoveryMailbox" &&
            (string.Equals(sm.Guid, idText, StringComparison.OrdinalIgnoreCase) || string.Equals(sm.DisplayName, idText, StringComparison.OrdinalIgnoreCase)));
        if (discovery is not null)
        {
            if (!c.ShouldProcess(discovery.DisplayName, $"Removing mailbox \"{discovery.DisplayName}\" will remove the Active Directory user object and mark the mailbox in the database for removal.")) return;
            org.State.SystemMailboxes.Remove(discovery);
            org.Invalidate();
            Store.MarkChanged();
            return;
        }
        var m = ResolveMailbox(c, c.Raw("Identity"));
        if (m is null) return;
        var identity = org.MailboxIdentity(m);
        if (!c.ShouldProcess(identity, $"Removing mailbox \"{identity}\" will remove the Active Directory user object and mark the mailbox and the archive (if present) in the database for removal.")) return;
        var permanent = c.Raw("Permanent") is true;
        org.State.Mailboxes.Remove(m);
        org.State.Permissions.RemoveAll(p => string.Equals(p.Mailbox, m.Guid, StringComparison.OrdinalIgnoreCase));
        org.State.MoveRequests.RemoveAll(r => string.Equals(r.Mailbox, m.Guid, StringComparison.OrdinalIgnoreCase));
        if (!permanent)
        {
            // Without -Permanent the store keeps the mailbox as a disabled, disconnected one.
            var now = DateTime.Now;
            org.State.DisconnectedMailboxes.Add(new DisconnectedRec
            {
                Guid = m.Guid, DisplayName = m.DisplayName, Database = m.Database, DisconnectReason = "Disabled",
                DisconnectDate = now, ItemCount = m.ItemCount, Size = m.Size, LastLogon = m.LastLogon,
            });
            if (m.Archive is not null)
            {
                org.State.DisconnectedMailboxes.Add(new DisconnectedRec
                {
                    Guid = m.Archive.Guid, DisplayName = "In-Place Archive - " + m.DisplayName, Database = m.Archive.Database,
                    DisconnectReason = "Disabled", DisconnectDate = now, ItemCount = m.Archive.ItemCount, Size = m.Archive.Size,
                    LastLogon = m.Archive.LastLogon, IsArchive = true,
                });
            }
        }
        org.Invalidate();
        Store.MarkChanged();
    }

    private static void RemoveStoreMailbox(Call c)
    {
        var org = Store.BeginChange();
        var db = ResolveDatabase(c, c.Raw("Database"));
        if (db is null) return;
        var text = c.Str("Identity") ?? "";
        var state = c.Raw("MailboxState")?.ToString() ?? "";
        var key = Guid.TryParse(text, out var g) ? g.ToString("D") : null;
        var found = org.State.DisconnectedMailboxes.Where(d =>
            string.Equals(d.Database, db.Name, StringComparison.OrdinalIgnoreCase) &&
            string.Equals(d.DisconnectReason, state, StringComparison.OrdinalIgnoreCase) &&
            (key is not null ? string.Equals(d.Guid, key, StringComparison.OrdinalIgnoreCase) : string.Equals(d.DisplayName, text, StringComparison.OrdinalIgnoreCase))).ToList();
        if (found.Count == 0)
        {
            c.NotFound(text);
            return;
        }
        if (found.Count > 1)
        {
            c.Ambiguous(text);
            return;
        }
        if (!c.ShouldProcess(text, $"Removing the {state} mailbox \"{found[0].DisplayName}\" from database \"{db.Name}\" permanently.")) return;
        org.State.DisconnectedMailboxes.Remove(found[0]);
        Store.MarkChanged();
    }

    // ---------------------------------------------------------------- move requests

    private static void GetMoveRequest(Call c)
    {
        var org = Store.Org;
        if (c.Has("Identity"))
        {
            var r = ResolveMoveRequest(c, c.Raw("Identity"));
            if (r is not null) c.Write(org.ToMoveRequest(r));
            return;
        }
        var status = c.Raw("MoveStatus")?.ToString();
        var target = c.Has("TargetDatabase") ? ResolveDatabase(c, c.Raw("TargetDatabase")) : null;
        if (c.Has("TargetDatabase") && target is null) return;
        var source = c.Has("SourceDatabase") ? ResolveDatabase(c, c.Raw("SourceDatabase")) : null;
        if (c.Has("SourceDatabase") && source is null) return;
        var batch = c.Str("BatchName");
        var limit = c.Raw("ResultSize") is UnlimitedCount rs ? rs.Limit : 1000u;
        uint written = 0;
        foreach (var r in org.State.MoveRequests.ToArray())
        {
            if (r.Gone) continue;
            if (status is not null && !string.Equals(r.Status, status, StringComparison.OrdinalIgnoreCase)) continue;
            if (target is not null && !string.Equals(r.TargetDatabase, target.Name, StringComparison.OrdinalIgnoreCase)) continue;
            if (source is not null && !string.Equals(r.SourceDatabase, source.Name, StringComparison.OrdinalIgnoreCase)) continue;
            if (batch is not null && !string.Equals(r.BatchName, batch, StringComparison.OrdinalIgnoreCase)) continue;
            if (limit is not null && written >= limit)
            {
                if (!c.Has("ResultSize")) c.Warn(ResultSizeWarning);
                break;
            }
            c.Write(org.ToMoveRequest(r));
            written++;
        }
    }

    private static void RemoveMoveRequest(Call c)
    {
        var org = Store.BeginChange();
        var r = ResolveMoveRequest(c, c.Raw("Identity"));
        if (r is null) return;
        var m = org.MailboxByGuid(r.Mailbox);
        var identity = m is null ? r.Mailbox : org.MailboxIdentity(m);
        if (!c.ShouldProcess(identity, $"Removing completed move request \"{identity}\".")) return;
        if (r.Status == "InProgress")
        {
            // The Mailbox Replication Service cancels a running move on its own time: the request
            // stays visible for a few seconds.
            r.GoneAt = DateTime.UtcNow + MoveRemovalDelay();
            Store.MarkChanged();
            return;
        }
        org.State.MoveRequests.Remove(r);
        // A completed move between Exchange 2010 databases, cleared by a newer server's cmdlet: the
        // Remove-MoveRequest page warns that this "could delete the mailbox that you just moved".
        if (m is not null && r.Status.StartsWith("Completed", StringComparison.Ordinal) && IsExchange2010Database(org, r.SourceDatabase) &&
            IsExchange2010Database(org, r.TargetDatabase) && !IsExchange2010(org.FindServerRec(sessionServer)))
        {
            org.State.Mailboxes.Remove(m);
            org.State.Permissions.RemoveAll(p => string.Equals(p.Mailbox, m.Guid, StringComparison.OrdinalIgnoreCase));
        }
        org.Invalidate();
        Store.MarkChanged();
    }

    private static bool IsExchange2010(ServerRec? s) =>
        s is not null && s.AdminDisplayVersion.StartsWith("Version 14.", StringComparison.Ordinal);

    private static bool IsExchange2010Database(Org org, string? database) =>
        database is not null && org.FindDatabaseRec(database) is { } d && IsExchange2010(org.FindServerRec(d.Server));

    // EXCHANGE_SIM_MOVE_REMOVAL_DELAY: seconds until a removed in-progress move request is gone.
    private static TimeSpan MoveRemovalDelay()
    {
        var text = Environment.GetEnvironmentVariable("EXCHANGE_SIM_MOVE_REMOVAL_DELAY");
        return double.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out var seconds) && seconds >= 0
            ? TimeSpan.FromSeconds(seconds)
            : TimeSpan.FromSeconds(3);
    }

    private static void NewMoveRequest(Call c)
    {
        var org = Store.BeginChange();
        var m = ResolveMailbox(c, c.Raw("Identity"));
        if (m is null) return;
        var identity = org.MailboxIdentity(m);
        var primaryOnly = c.Switch("PrimaryOnly");
        var archiveOnly = c.Switch("ArchiveOnly");
        if (primaryOnly && archiveOnly)
        {
            c.Error(new TaskArgumentException("The PrimaryOnly and ArchiveOnly parameters can't be used together."), ErrorCategory.InvalidArgument);
            return;
        }
        // Exchange refuses to skip more than 50 bad items (or Unlimited) unless data loss is accepted.
        if (c.Raw("BadItemLimit") is UnlimitedInt { Value: null or > 50 } && !c.Switch("AcceptLargeDataLoss"))
        {
            c.Error(new TaskArgumentException("When BadItemLimit is specified as greater than 50, the AcceptLargeDataLoss parameter must also be specified."), ErrorCategory.InvalidArgument);
            return;
        }
        if (archiveOnly && m.Archive is null)
        {
            c.Error(new RecipientTaskException($"The mailbox '{identity}' doesn't have an archive."), ErrorCategory.InvalidArgument);
            return;
        }
        DatabaseRec? target = null, archiveTarget = null;
        if (c.Has("TargetDatabase"))
        {
            target = ResolveDatabase(c, c.Raw("TargetDatabase"));
            if (target is null) return;
        }
        if (c.Has("ArchiveTargetDatabase"))
        {
            archiveTarget = ResolveDatabase(c, c.Raw("ArchiveTargetDatabase"));
            if (archiveTarget is null) return;
        }
        if (org.MoveRequestOf(m) is not null)
        {
            c.Error(new MailboxReplicationPermanentException($"User '{identity}' already has a move request associated with it."), ErrorCategory.InvalidArgument);
            return;
        }
        var movePrimary = !archiveOnly;
        var moveArchive = !primaryOnly && m.Archive is not null;
        // Without a target Exchange chooses one of the other databases.
        var chosen = target?.Name ?? org.State.Databases.FirstOrDefault(d => d.Mounted && !string.Equals(d.Name, m.Database, StringComparison.OrdinalIgnoreCase))?.Name;
        if (movePrimary && chosen is null)
        {
            c.Error(new RecipientTaskException("There is no mounted mailbox database to move the mailbox to."), ErrorCategory.InvalidArgument);
            return;
        }
        string primaryTarget = movePrimary ? chosen! : m.Database;
        string? archiveTargetName = moveArchive ? (archiveTarget?.Name ?? (movePrimary ? primaryTarget : m.Archive!.Database)) : m.Archive?.Database;
        var primaryStays = !movePrimary || string.Equals(primaryTarget, m.Database, StringComparison.OrdinalIgnoreCase);
        var archiveStays = !moveArchive || string.Equals(archiveTargetName, m.Archive!.Database, StringComparison.OrdinalIgnoreCase);
        if (primaryStays && archiveStays)
        {
            c.Error(new RecipientTaskException($"The mailbox '{identity}' is already in the target database."), ErrorCategory.InvalidArgument);
            return;
        }
        if (!c.ShouldProcess(identity, $"Creating move request \"{identity}\".")) return;
        var rec = new MoveRequestRec
        {
            Mailbox = m.Guid,
            Status = "Queued",
            PercentComplete = 0,
            SourceDatabase = m.Database,
            TargetDatabase = primaryTarget,
            SourceArchiveDatabase = m.Archive?.Database,
            TargetArchiveDatabase = archiveTargetName,
            PrimaryOnly = primaryOnly,
            ArchiveOnly = archiveOnly,
            BadItemLimit = Requests.Stored(c.Raw("BadItemLimit")),
            LargeItemLimit = Requests.Stored(c.Raw("LargeItemLimit")),
            BatchName = c.Str("BatchName"),
            SuspendWhenReadyToComplete = c.Switch("SuspendWhenReadyToComplete"),
            QueuedTimestamp = DateTime.Now,
        };
        if (c.Switch("Suspend"))
        {
            rec.Status = "Suspended";
            rec.SuspendedTimestamp = rec.QueuedTimestamp;
        }
        org.State.MoveRequests.Add(rec);
        org.Invalidate();
        Store.MarkChanged();
        c.Write(org.ToMoveRequest(rec));
    }

    // ---------------------------------------------------------------- organizational units

    // The key of the one OU the text names (the domain itself counts only withDomain), or null after
    // Exchange's error for none or several.
    private static string? SingleOu(Call c, string text, bool withDomain)
    {
        var org = Store.Org;
        var keys = org.ResolveOuKeys(text).Where(k => withDomain || k != org.DomainKey).ToList();
        if (keys.Count == 0)
        {
            c.Error(new ManagementObjectNotFoundException($"The organizational unit \"{text}\" was not found. Please make sure you have typed it correctly."));
            return null;
        }
        if (keys.Count > 1)
        {
            c.Ambiguous(text);
            return null;
        }
        return keys[0];
    }

    private static void GetOrganizationalUnit(Call c)
    {
        var org = Store.Org;
        List<string> keys;
        if (c.Has("Identity"))
        {
            var key = SingleOu(c, c.Str("Identity")!, withDomain: false);
            if (key is null) return;
            keys = new List<string> { key };
        }
        else
        {
            keys = org.OrganizationalUnits.Select(o => o.key).ToList();
        }
        foreach (var (key, dn) in org.OrganizationalUnits.Where(o => keys.Contains(o.key)).ToArray())
        {
            var rdns = DirectoryNames.ParseDn(dn)!;
            var canonical = DirectoryNames.Canonical(rdns);
            c.Write(new OrganizationalUnit
            {
                Name = rdns[0].Value, DistinguishedName = dn, CanonicalName = canonical, Identity = canonical, Guid = Org.OuGuid(key),
            });
        }
    }

    // ---------------------------------------------------------------- export requests

    // Exchange names a request MailboxExport, MailboxExport1 ... MailboxExport9 unless told a name;
    // a completed request keeps its name until it is removed 30 days after completion.
    private const int DefaultExportNames = 10;
    private static readonly TimeSpan CompletedRequestAgeLimit = TimeSpan.FromDays(30);

    private static bool Expired(ExportRequestRec e) =>
        e.Status == "Completed" && e.Completed is DateTime done && DateTime.Now - done > CompletedRequestAgeLimit;

    private static void NewMailboxExportRequest(Call c)
    {
        var org = Store.BeginChange();
        var m = ResolveMailbox(c, c.Raw("Mailbox"));
        if (m is null) return;
        var identity = org.MailboxIdentity(m);
        var path = c.Str("FilePath") ?? "";
        if (!path.StartsWith("\\\\", StringComparison.Ordinal))
        {
            c.Error(new TaskArgumentException($"The path \"{path}\" isn't a UNC path. Specify the file path as a network share, for example \\\\server\\share\\file.pst."), ErrorCategory.InvalidArgument, path);
            return;
        }
        var isArchive = c.Switch("IsArchive");
        if (isArchive && m.Archive is null)
        {
            c.Error(new RecipientTaskException($"The mailbox '{identity}' doesn't have an archive."), ErrorCategory.InvalidArgument);
            return;
        }
        if (org.State.ExportRequests.RemoveAll(Expired) > 0) Store.MarkChanged();
        var name = c.Str("Name");
        var taken = org.State.ExportRequests.Where(e => string.Equals(e.Mailbox, m.Guid, StringComparison.OrdinalIgnoreCase)).Select(e => e.Name).ToHashSet(StringComparer.OrdinalIgnoreCase);
        if (name is null)
        {
            name = Enumerable.Range(0, DefaultExportNames)
                .Select(i => i == 0 ? "MailboxExport" : "MailboxExport" + i.ToString(CultureInfo.InvariantCulture))
                .FirstOrDefault(n => !taken.Contains(n));
            if (name is null)
            {
                // The simulator's wording: Exchange documents the ten names, not its message.
                c.Error(new RecipientTaskException($"Couldn't find a unique name for the new export request of mailbox '{identity}': the default names MailboxExport through MailboxExport9 are all in use. Use the Name parameter to give the request a name of its own, or remove old requests with Remove-MailboxExportRequest."), ErrorCategory.InvalidArgument);
                return;
            }
        }
        else if (taken.Contains(name))
        {
            c.Error(new RecipientTaskException($"Name '{name}' is already in use by another export request for mailbox '{identity}'."), ErrorCategory.InvalidArgument);
            return;
        }
        if (!c.ShouldProcess(identity, $"Creating mailbox export request \"{identity}\\{name}\".")) return;
        var rec = new ExportRequestRec
        {
            Name = name, Mailbox = m.Guid, FilePath = path, IsArchive = isArchive, Status = "Queued",
            RequestGuid = Guid.NewGuid().ToString(), Created = DateTime.Now, BatchName = c.Str("BatchName"),
            BadItemLimit = Requests.Stored(c.Raw("BadItemLimit")),
        };
        if (Shares.Root is not null)
        {
            // The export runs at once: the file is written, or merged into when it is there already.
            var what = $"{(isArchive ? "archive" : "mailbox")} {m.Guid} {m.DisplayName}, request {name}\n";
            var failure = Shares.WriteExport(path, what, out var merged);
            rec.Status = failure is null ? "Completed" : "Failed";
            rec.FailureMessage = failure;
            if (failure is null) rec.Completed = DateTime.Now;
            if (merged) Journal.Event("MailboxExportMerged", new Dictionary<string, object?> { ["Mailbox"] = m.Guid, ["Name"] = name, ["FilePath"] = path });
        }
        org.State.ExportRequests.Add(rec);
        Store.MarkChanged();
        c.Write(ToExport(org, rec));
    }
}
