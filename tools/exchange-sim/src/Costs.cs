using System.Globalization;
using System.Management.Automation;

namespace ExchangeSim;

// Time per call and per object written, chosen by EXCHANGE_SIM_COSTS, so that a run over a large
// organisation takes the time it takes against a real server. Unset, every call answers at once.
//
//   EXCHANGE_SIM_COSTS=exchange                      the per-cmdlet figures below
//   EXCHANGE_SIM_COSTS=exchange,Get-Mailbox=5+1      those, with Get-Mailbox at 5 ms a call and 1 ms an object
//   EXCHANGE_SIM_COSTS=Get-MailboxPermission=30      only that cmdlet costs anything
//   EXCHANGE_SIM_COSTS=exchange,*x0.5                every figure halved (a scale factor last)
//
// The time is spent waiting, not computing, and the wait ends as soon as the pipeline is asked to
// stop (Ctrl+C), as a remote call's does when PowerShell sends the stop to the server.
public static class Costs
{
    // Milliseconds per call and per object. Exchange publishes no timings; these follow what
    // administrators report for remote PowerShell against an on-premises server (the figures and
    // their sources are in README.md, "Simulated time").
    private static readonly Dictionary<string, (double call, double perObject)> Exchange = new(StringComparer.OrdinalIgnoreCase)
    {
        ["New-PSSession"] = (1500, 0),
        ["Import-PSSession"] = (1000, 0),
        ["Remove-PSSession"] = (100, 0),
        ["Get-ExchangeServer"] = (40, 1),
        ["Get-OrganizationalUnit"] = (40, 1),
        ["Get-ServerComponentState"] = (60, 2),
        ["Set-ServerComponentState"] = (150, 0),
        ["Get-MailboxDatabase"] = (60, 2),
        ["Mount-Database"] = (1000, 0),
        ["Dismount-Database"] = (1000, 0),
        ["Set-MailboxDatabase"] = (150, 0),
        ["Get-Mailbox"] = (50, 2),
        ["Get-MailboxStatistics"] = (40, 3),
        ["Get-MailboxPermission"] = (35, 0.5),
        ["Remove-MailboxPermission"] = (150, 0),
        ["Remove-Mailbox"] = (200, 0),
        ["Remove-StoreMailbox"] = (150, 0),
        ["New-MailboxExportRequest"] = (200, 0),
        ["Get-MailboxExportRequest"] = (50, 1),
        ["Get-MoveRequest"] = (50, 2),
        ["Get-MoveRequestStatistics"] = (45, 1),
        ["New-MoveRequest"] = (200, 0),
        ["Remove-MoveRequest"] = (150, 0),
    };

    private static readonly Dictionary<string, (double call, double perObject)> Table = new(StringComparer.OrdinalIgnoreCase);
    private static (double call, double perObject) everyCmdlet;
    private static double scale = 1;

    // Why the variable's value was refused, or null.
    public static string? Invalid { get; private set; }
    public static bool Any { get; private set; }

    static Costs()
    {
        var value = Environment.GetEnvironmentVariable("EXCHANGE_SIM_COSTS");
        if (string.IsNullOrWhiteSpace(value)) return;
        foreach (var raw in value.Split(','))
        {
            var item = raw.Trim();
            if (item.Length == 0) continue;
            if (item.Equals("exchange", StringComparison.OrdinalIgnoreCase))
            {
                foreach (var (k, v) in Exchange) Table[k] = v;
                continue;
            }
            if (item.StartsWith("*x", StringComparison.Ordinal))
            {
                if (!TryNumber(item[2..], out scale)) { Refuse(item); return; }
                continue;
            }
            var eq = item.IndexOf('=');
            if (eq <= 0 || !TryFigures(item[(eq + 1)..], out var figures)) { Refuse(item); return; }
            var name = item[..eq].Trim();
            if (name == "*") everyCmdlet = figures;
            else Table[name] = figures;
        }
        Any = Table.Count > 0 || everyCmdlet != (0, 0);
    }

    private static void Refuse(string item) =>
        Invalid = $"EXCHANGE_SIM_COSTS: '{item}' is neither 'exchange', 'Cmdlet=ms', 'Cmdlet=ms+ms' nor '*xFACTOR'.";

    private static bool TryNumber(string text, out double n) =>
        double.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out n) && n >= 0 && double.IsFinite(n);

    private static bool TryFigures(string text, out (double call, double perObject) figures)
    {
        figures = (0, 0);
        var plus = text.IndexOf('+');
        if (!TryNumber(plus < 0 ? text : text[..plus], out var call)) return false;
        double perObject = 0;
        if (plus >= 0 && !TryNumber(text[(plus + 1)..], out perObject)) return false;
        figures = (call, perObject);
        return true;
    }

    private static (double call, double perObject) Of(string cmdlet) =>
        Table.TryGetValue(cmdlet, out var f) ? f : everyCmdlet;

    // Before a call's work.
    public static void Call(Cmdlet cmdlet, string name)
    {
        if (Any) Wait(cmdlet, Of(name).call * scale);
    }

    // Before each object the call writes.
    public static void Object(Cmdlet cmdlet, string name)
    {
        if (Any) Wait(cmdlet, Of(name).perObject * scale);
    }

    // Fractions of a millisecond add up over many objects instead of each being rounded away.
    private static double owed;

    private static void Wait(Cmdlet cmdlet, double milliseconds)
    {
        owed += milliseconds;
        if (owed < 1) return;
        var until = Environment.TickCount64 + (long)owed;
        owed -= (long)owed;
        for (;;)
        {
            if (cmdlet.Stopping) throw new PipelineStoppedException();
            var left = until - Environment.TickCount64;
            if (left <= 0) return;
            Thread.Sleep((int)Math.Min(left, 20));
        }
    }
}
