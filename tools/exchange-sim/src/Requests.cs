using System.Globalization;
using System.Management.Automation;

namespace ExchangeSim;

// The Mailbox Replication service's side of move and export requests: how a request moves on
// between calls of its statistics cmdlet, and the texts its statistics show.
public static class Requests
{
    // Exchange stops a move at 95 % until it completes (or auto-suspends when asked to).
    public const int ReadyToComplete = 95;

    public static string StatusDetail(RequestRec r) => r.StatusDetail ?? r.Status switch
    {
        "InProgress" => "CopyingMessages",
        "Failed" => "FailedOther",
        _ => r.Status,
    };

    public static long Bytes(RequestRec r, long total) => r.BytesTransferred ?? total * Math.Clamp(r.PercentComplete, 0, 100) / 100;

    public static long Items(RequestRec r, long total) => r.ItemsTransferred ?? total * Math.Clamp(r.PercentComplete, 0, 100) / 100;

    // Limits as the state keeps them: absent 0 (Exchange's default), -1 Unlimited.
    public static string LimitText(int? limit) => limit is < 0 ? "Unlimited" : (limit ?? 0).ToString(CultureInfo.InvariantCulture);

    public static int? Stored(object? limit) => limit is UnlimitedInt u ? u.Value ?? -1 : null;

    // What the statistics' Message shows: the failure, the suspend comment (Resume-MoveRequest's
    // example filters suspended requests on it), or a stall's notice.
    public static string? Message(RequestRec r) => r.Status switch
    {
        "Failed" => "Error: " + (r.FailureMessage ?? "The request failed."),
        "Suspended" or "AutoSuspended" when !string.IsNullOrEmpty(r.SuspendComment) => "Informational: The request has been suspended. Comment: " + r.SuspendComment,
        "AutoSuspended" => "Informational: The request is ready to complete and has been suspended as requested (SuspendWhenReadyToComplete).",
        _ => r.Message,
    };

    public static string StallMessage(string detail) =>
        $"Informational: The request has been temporarily postponed because of unfavorable server health, with request throttling state '{detail}'. The Mailbox Replication service will go on with it when the resource is healthy again.";

    public static bool Runs(RequestRec r) => r.Status is "Queued" or "InProgress" or "CompletionInProgress";

    // One call of the request's statistics cmdlet: the request takes one step of its progress
    // settings. Returns whether anything changed.
    public static bool Advance(RequestRec r, DateTime now, string server)
    {
        var p = r.Progress;
        if (p is null || !Runs(r)) return false;
        p.Calls++;
        switch (r.Status)
        {
            case "Queued":
                r.Status = "InProgress";
                r.StatusDetail = null;
                r.StartTimestamp ??= now;
                r.LastUpdateTimestamp = now;
                Log(r, now, server, "The Mailbox Replication service started the request.");
                return true;
            case "CompletionInProgress":
                r.Status = "Completed";
                r.StatusDetail = null;
                r.PercentComplete = 100;
                r.LastUpdateTimestamp = now;
                if (r is MoveRequestRec m) m.CompletionTimestamp = now;
                if (r is ExportRequestRec e) e.Completed = now;
                Log(r, now, server, "The request is complete.");
                return true;
        }
        if (p.StallAtPercent is int stallAt && r.PercentComplete >= stallAt && !p.StallDone)
        {
            if (p.StallCalls is null || p.StalledCalls < p.StallCalls)
            {
                var detail = p.StallDetail ?? "StalledDueToTarget_MdbAvailability";
                if (p.StalledCalls == 0) Log(r, now, server, $"The request is stalled: {detail}.");
                p.StalledCalls++;
                r.StatusDetail = detail;
                r.Message = p.StallMessage ?? StallMessage(detail);
                // The service keeps looking at a throttled request, so its time stamp moves while its data does not.
                r.LastUpdateTimestamp = now;
                return true;
            }
            p.StallDone = true;
            r.StatusDetail = null;
            r.Message = null;
            Log(r, now, server, "The stall is over; the request goes on.");
        }
        if (p.PercentPerCall <= 0)
        {
            // A stuck request: nothing about it changes.
            p.Calls--;
            return false;
        }
        var next = Math.Min(ReadyToComplete, r.PercentComplete + p.PercentPerCall);
        r.LastUpdateTimestamp = now;
        if (p.FailAtPercent is int failAt && next >= failAt)
        {
            r.PercentComplete = Math.Min(failAt, ReadyToComplete);
            r.Status = "Failed";
            r.StatusDetail = p.FailureDetail ?? "FailedOther";
            r.FailureType = p.FailureType ?? "MailboxReplicationPermanentException";
            r.FailureMessage = p.FailureMessage ?? "The job encountered too many transient failures (60) and is quitting.";
            r.FailureTimestamp = now;
            if (p.BadItemsAtFailure is int bad) r.BadItemsEncountered = bad;
            p.FailAtPercent = null;
            Log(r, now, server, $"Fatal error {r.FailureType} has occurred: {r.FailureMessage}");
            return true;
        }
        r.PercentComplete = next;
        if (next >= ReadyToComplete)
        {
            if (r.SuspendWhenReadyToComplete)
            {
                r.Status = "AutoSuspended";
                r.StatusDetail = null;
                r.SuspendedTimestamp = now;
                Log(r, now, server, "The request is ready to complete and has been suspended (SuspendWhenReadyToComplete).");
            }
            else
            {
                r.Status = "CompletionInProgress";
                r.StatusDetail = null;
                Log(r, now, server, "Final sync has started.");
            }
        }
        return true;
    }

    public static void Log(RequestRec r, DateTime now, string server, string text) =>
        (r.Report ??= new List<string>()).Add(string.Format(CultureInfo.InvariantCulture, "{0:M/d/yyyy h:mm:ss tt} [{1}] {2}", now, server, text));

    // The report as a remote session delivers it: its entries as text, one a line.
    public static string ReportText(RequestRec r, DateTime? queued, string server, string owner)
    {
        var lines = new List<string>();
        if (queued is DateTime q)
            lines.Add(string.Format(CultureInfo.InvariantCulture, "{0:M/d/yyyy h:mm:ss tt} [{1}] '{2}' created request.", q, server, owner));
        if (r.Report is not null) lines.AddRange(r.Report);
        return string.Join("\r\n", lines);
    }
}

public static partial class Cmdlets
{
    private static string ServerName => string.IsNullOrEmpty(sessionServer) ? "EXSRV01" : sessionServer;

    // ---------------------------------------------------------------- statistics

    private static void GetMoveRequestStatistics(Call c)
    {
        var r = ResolveMoveRequest(c, c.Raw("Identity"));
        if (r is null) return;
        if (r.Progress is not null && Requests.Runs(r))
        {
            // The request moves on as the service works on it; the change needs the newest state.
            var generation = Store.Generation;
            Store.BeginChange();
            if (Store.Generation != generation && (r = ResolveMoveRequest(c, c.Raw("Identity"))) is null) return;
            if (Requests.Advance(r, DateTime.Now, ServerName)) Store.MarkChanged();
        }
        var org = Store.Org;
        string? report = null;
        if (c.Switch("IncludeReport"))
        {
            report = Requests.ReportText(r, r.QueuedTimestamp, ServerName, "CORP\\Administrator");
        }
        c.Write(org.ToMoveStatistics(r, report));
    }

    private static void GetMailboxExportRequestStatistics(Call c)
    {
        var e = ResolveExportRequest(c, c.Raw("Identity"));
        if (e is null) return;
        if (e.Progress is not null && Requests.Runs(e))
        {
            var generation = Store.Generation;
            Store.BeginChange();
            if (Store.Generation != generation && (e = ResolveExportRequest(c, c.Raw("Identity"))) is null) return;
            if (Requests.Advance(e, DateTime.Now, ServerName)) Store.MarkChanged();
        }
        var org = Store.Org;
        var m = org.MailboxByGuid(e.Mailbox);
        long size = e.IsArchive ? m?.Archive?.Size ?? 0 : m?.Size ?? 0;
        long items = e.IsArchive ? m?.Archive?.ItemCount ?? 0 : m?.ItemCount ?? 0;
        var owner = m is null ? e.Mailbox : org.MailboxIdentity(m);
        c.Write(new MailboxExportRequestStatistics
        {
            Rec = e,
            Name = e.Name,
            Status = e.Status,
            StatusDetail = Requests.StatusDetail(e),
            SourceAlias = m?.Alias ?? "",
            SourceMailboxIdentity = owner,
            SourceDatabase = e.IsArchive ? m?.Archive?.Database : m?.Database,
            SourceIsArchive = e.IsArchive,
            FilePath = e.FilePath,
            BatchName = e.BatchName,
            PercentComplete = e.Status == "Completed" ? 100 : e.PercentComplete,
            EstimatedTransferSizeValue = new ByteQuantifiedSize((ulong)Math.Max(0, size)),
            EstimatedTransferItemCount = (ulong)Math.Max(0, items),
            BytesTransferredValue = new ByteQuantifiedSize((ulong)Math.Max(0, e.Status == "Completed" && e.BytesTransferred is null ? size : Requests.Bytes(e, size))),
            ItemsTransferred = (ulong)Math.Max(0, e.Status == "Completed" && e.ItemsTransferred is null ? items : Requests.Items(e, items)),
            BadItemLimit = Requests.LimitText(e.BadItemLimit),
            BadItemsEncountered = e.BadItemsEncountered,
            LargeItemLimit = Requests.LimitText(e.LargeItemLimit),
            LargeItemsEncountered = e.LargeItemsEncountered,
            QueuedTimestamp = e.Created,
            StartTimestamp = e.StartTimestamp,
            LastUpdateTimestamp = e.LastUpdateTimestamp ?? e.Completed ?? e.StartTimestamp ?? e.Created,
            SuspendedTimestamp = e.SuspendedTimestamp,
            CompletionTimestamp = e.Completed,
            FailureTimestamp = e.Status == "Failed" ? e.FailureTimestamp ?? e.Created : null,
            FailureType = e.Status == "Failed" ? e.FailureType ?? "MailboxReplicationPermanentException" : null,
            Message = Requests.Message(e),
            Report = c.Switch("IncludeReport") ? Requests.ReportText(e, e.Created, ServerName, "CORP\\Administrator") : null,
            RequestGuid = Guid.TryParse(e.RequestGuid, out var g) ? g : Guid.Empty,
            Identity = owner + "\\" + e.Name,
        });
    }

    // ---------------------------------------------------------------- export requests

    private static MailboxExportRequest ToExport(Org org, ExportRequestRec rec)
    {
        var m = org.MailboxByGuid(rec.Mailbox);
        var identity = m is null ? rec.Mailbox : org.MailboxIdentity(m);
        return new MailboxExportRequest
        {
            Rec = rec,
            Name = rec.Name,
            Mailbox = identity,
            Status = rec.Status,
            BatchName = rec.BatchName,
            FilePath = rec.FilePath,
            IsArchive = rec.IsArchive,
            Suspend = rec.Status is "Suspended" or "AutoSuspended",
            RequestGuid = Guid.TryParse(rec.RequestGuid, out var g) ? g : Guid.Empty,
            Identity = identity + "\\" + rec.Name,
        };
    }

    // "<mailbox>\<name>" as the request's Identity reads, its RequestGuid, or an object a Get- cmdlet wrote.
    private static ExportRequestRec? ResolveExportRequest(Call c, object? id)
    {
        var org = Store.Org;
        if (id is MailboxExportRequestIdParameter p && p.Current<ExportRequestRec>() is { } rec && !Expired(rec)) return rec;
        var text = id?.ToString() ?? "";
        var live = org.State.ExportRequests.Where(e => !Expired(e));
        ExportRequestRec? hit;
        if (Guid.TryParse(text, out var g))
        {
            hit = live.FirstOrDefault(e => Guid.TryParse(e.RequestGuid, out var eg) && eg == g);
        }
        else
        {
            var cut = text.LastIndexOf('\\');
            var owner = cut > 0 ? org.FindMailboxes(text[..cut]) : new List<MailboxRec>();
            var named = cut > 0 ? text[(cut + 1)..] : "";
            hit = owner.Count == 1
                ? live.FirstOrDefault(e => string.Equals(e.Mailbox, owner[0].Guid, StringComparison.OrdinalIgnoreCase) &&
                                           string.Equals(e.Name, named, StringComparison.OrdinalIgnoreCase))
                : null;
        }
        if (hit is null) c.NotFound(text);
        return hit;
    }

    private static void GetMailboxExportRequest(Call c)
    {
        var org = Store.Org;
        if (c.Has("Identity"))
        {
            var hit = ResolveExportRequest(c, c.Raw("Identity"));
            if (hit is not null) c.Write(ToExport(org, hit));
            return;
        }
        // Completed requests past their age limit are gone, as Exchange removes them.
        var live = org.State.ExportRequests.Where(e => !Expired(e)).ToArray();
        MailboxRec? only = null;
        if (c.Has("Mailbox"))
        {
            only = ResolveMailbox(c, c.Raw("Mailbox"));
            if (only is null) return;
        }
        var name = c.Str("Name");
        var status = c.Str("Status");
        var batch = c.Str("BatchName");
        // Like Get-MoveRequest: the first 1000 unless -ResultSize says otherwise (the cmdlet's reference).
        var limit = c.Raw("ResultSize") is UnlimitedCount rs ? rs.Limit : 1000u;
        uint written = 0;
        foreach (var e in live)
        {
            if (only is not null && !string.Equals(e.Mailbox, only.Guid, StringComparison.OrdinalIgnoreCase)) continue;
            if (name is not null && !string.Equals(e.Name, name, StringComparison.OrdinalIgnoreCase)) continue;
            if (status is not null && !string.Equals(e.Status, status, StringComparison.OrdinalIgnoreCase)) continue;
            if (batch is not null && !string.Equals(e.BatchName, batch, StringComparison.OrdinalIgnoreCase)) continue;
            if (limit is not null && written >= limit)
            {
                if (!c.Has("ResultSize")) c.Warn(ResultSizeWarning);
                break;
            }
            c.Write(ToExport(org, e));
            written++;
        }
    }

    // ---------------------------------------------------------------- suspend, resume, set

    // The request a Suspend-/Resume-/Set- call names, with the text that names it in messages.
    private static (RequestRec? rec, string identity) RequestFor(Call c, bool export)
    {
        var org = Store.BeginChange();
        if (export)
        {
            var e = ResolveExportRequest(c, c.Raw("Identity"));
            if (e is null) return (null, "");
            var m = org.MailboxByGuid(e.Mailbox);
            return (e, (m is null ? e.Mailbox : org.MailboxIdentity(m)) + "\\" + e.Name);
        }
        var r = ResolveMoveRequest(c, c.Raw("Identity"));
        if (r is null) return (null, "");
        var mb = org.MailboxByGuid(r.Mailbox);
        return (r, mb is null ? r.Mailbox : org.MailboxIdentity(mb));
    }

    private static string Kind(bool export) => export ? "mailbox export request" : "move request";

    // Suspend-MoveRequest: "after the request is created but before the request reaches the status of
    // CompletionInProgress"; Suspend-MailboxExportRequest: before it reaches Completed.
    private static void SuspendRequest(Call c, bool export)
    {
        var (r, identity) = RequestFor(c, export);
        if (r is null) return;
        var tooLate = export
            ? r.Status is "Completed" or "CompletedWithWarning"
            : r.Status is "CompletionInProgress" or "Completed" or "CompletedWithWarning";
        if (tooLate)
        {
            c.Error(new InvalidOperationException(
                $"The {Kind(export)} '{identity}' can't be suspended because its status is {r.Status}. A {Kind(export)} can be suspended only before it reaches {(export ? "Completed" : "CompletionInProgress")}."),
                ErrorCategory.InvalidOperation, identity);
            return;
        }
        if (r.Status is "Suspended" or "AutoSuspended")
        {
            c.Warn($"The {Kind(export)} '{identity}' is already suspended.");
            return;
        }
        if (!c.ShouldProcess(identity, $"Suspending {Kind(export)} \"{identity}\".")) return;
        var now = DateTime.Now;
        r.Status = "Suspended";
        r.StatusDetail = null;
        r.SuspendComment = c.Str("SuspendComment");
        r.SuspendedTimestamp = now;
        r.LastUpdateTimestamp = now;
        Requests.Log(r, now, ServerName, string.IsNullOrEmpty(r.SuspendComment) ? "The request was suspended." : $"The request was suspended. Comment: {r.SuspendComment}");
        Store.MarkChanged();
    }

    // Resume-MoveRequest / Resume-MailboxExportRequest: "a move request that is suspended or has failed".
    private static void ResumeRequest(Call c, bool export)
    {
        var (r, identity) = RequestFor(c, export);
        if (r is null) return;
        if (r.Status is not ("Suspended" or "AutoSuspended" or "Failed"))
        {
            c.Error(new InvalidOperationException(
                $"The {Kind(export)} '{identity}' can't be resumed because its status is {r.Status}. Only a suspended or failed request can be resumed."),
                ErrorCategory.InvalidOperation, identity);
            return;
        }
        if (!c.ShouldProcess(identity, $"Resuming {Kind(export)} \"{identity}\".")) return;
        var now = DateTime.Now;
        var was = r.Status;
        r.Status = "Queued";
        r.StatusDetail = null;
        r.Message = null;
        r.SuspendComment = null;
        r.FailureType = null;
        r.FailureMessage = null;
        r.FailureTimestamp = null;
        if (!export) r.SuspendWhenReadyToComplete = c.Switch("SuspendWhenReadyToComplete");
        r.LastUpdateTimestamp = now;
        Requests.Log(r, now, ServerName, $"The {was.ToLowerInvariant()} request was resumed.");
        Store.MarkChanged();
    }

    // Set-MoveRequest / Set-MailboxExportRequest: changes a request's options after it was made,
    // also to recover a failed one. A completed request is left as it is.
    private static void SetRequest(Call c, bool export)
    {
        var (r, identity) = RequestFor(c, export);
        if (r is null) return;
        // As New-MoveRequest: more than 50 bad or large items, or Unlimited, only with AcceptLargeDataLoss.
        foreach (var limit in new[] { "BadItemLimit", "LargeItemLimit" })
        {
            if (c.Raw(limit) is UnlimitedInt { Value: null or > 50 } && !c.Switch("AcceptLargeDataLoss"))
            {
                c.Error(new TaskArgumentException($"When {limit} is specified as greater than 50, the AcceptLargeDataLoss parameter must also be specified."), ErrorCategory.InvalidArgument);
                return;
            }
        }
        if (r.Status is "Completed" or "CompletedWithWarning")
        {
            c.Error(new InvalidOperationException($"The {Kind(export)} '{identity}' can't be changed because it has completed."), ErrorCategory.InvalidOperation, identity);
            return;
        }
        var bad = c.Has("BadItemLimit") ? Requests.Stored(c.Raw("BadItemLimit")) : r.BadItemLimit;
        var large = c.Has("LargeItemLimit") ? Requests.Stored(c.Raw("LargeItemLimit")) : r.LargeItemLimit;
        var batch = c.Has("BatchName") ? c.Str("BatchName") : r.BatchName;
        var ready = !export && c.Has("SuspendWhenReadyToComplete") ? LanguagePrimitives.IsTrue(c.Raw("SuspendWhenReadyToComplete")) : r.SuspendWhenReadyToComplete;
        if ((bad ?? 0) == (r.BadItemLimit ?? 0) && (large ?? 0) == (r.LargeItemLimit ?? 0) && batch == r.BatchName && ready == r.SuspendWhenReadyToComplete)
        {
            c.Warn($"The command completed successfully but no settings of '{identity}' have been modified.");
            return;
        }
        if (!c.ShouldProcess(identity, $"Setting {Kind(export)} \"{identity}\".")) return;
        var now = DateTime.Now;
        if ((bad ?? 0) != (r.BadItemLimit ?? 0)) Requests.Log(r, now, ServerName, $"BadItemLimit changed from {Requests.LimitText(r.BadItemLimit)} to {Requests.LimitText(bad)}.");
        r.BadItemLimit = bad;
        r.LargeItemLimit = large;
        r.BatchName = batch;
        r.SuspendWhenReadyToComplete = ready;
        Store.MarkChanged();
    }
}
