using System.Collections;
using System.Diagnostics;
using System.Management.Automation;
using System.Text;

namespace ExchangeSim;

// Faults from outside the console, chosen by EXCHANGE_SIM_FAULT, so that its tests meet them in a
// real engine's run: PowerShell killed half-way, a flood of output, a silent run, a damaged result
// file. Unset, nothing here changes a run.
public static class Faults
{
    public enum Kind { None, KillInExport, KillAfterCalls, Flood, Silent, ExportCut, ExportLatin1, StopAtCall }

    public static Kind Mode { get; private set; }
    // The mode's number: calls, megabytes, seconds or bytes; -1 when the mode takes none or it was left out.
    public static long Amount { get; private set; } = -1;
    // Why the variable's value was refused, or null.
    public static string? Invalid { get; private set; }

    private static readonly (string name, Kind kind, bool number, bool numberRequired)[] Names =
    {
        ("kill-in-export", Kind.KillInExport, false, false),
        ("kill-after-calls", Kind.KillAfterCalls, true, true),
        ("flood", Kind.Flood, true, true),
        ("silent", Kind.Silent, true, true),
        ("export-cut", Kind.ExportCut, true, false),
        ("export-latin1", Kind.ExportLatin1, false, false),
        ("stop-at-call", Kind.StopAtCall, true, true),
    };

    private static int exchangeCalls;
    private static bool sessionSeen;

    static Faults()
    {
        var value = Environment.GetEnvironmentVariable("EXCHANGE_SIM_FAULT");
        if (string.IsNullOrEmpty(value)) return;
        var colon = value.IndexOf(':');
        var name = colon < 0 ? value : value[..colon];
        var entry = Names.FirstOrDefault(n => n.name == name);
        if (entry.name is null)
        {
            Invalid = $"EXCHANGE_SIM_FAULT: unknown fault '{value}' (known: {string.Join(", ", Names.Select(n => n.name))}).";
            return;
        }
        if (colon >= 0)
        {
            if (!entry.number || !long.TryParse(value[(colon + 1)..], out var amount) || amount < 0)
            {
                Invalid = $"EXCHANGE_SIM_FAULT: '{value}' has no valid number for {name}.";
                return;
            }
            Amount = amount;
        }
        else if (entry.numberRequired)
        {
            Invalid = $"EXCHANGE_SIM_FAULT: {name} needs a number ({name}:N).";
            return;
        }
        Mode = entry.kind;
    }

    // The module wraps Export-Csv only for the faults that strike there.
    public static bool WrapsExport => Mode is Kind.KillInExport or Kind.ExportCut or Kind.ExportLatin1;

    // Called at the start of New-PSSession, Import-PSSession and every Exchange cmdlet, before its journal line.
    public static void BeforeCall(PSCmdlet cmdlet, string name)
    {
        if (Mode == Kind.None) return;
        if (name == "Remove-PSSession") return;
        if (name is "New-PSSession" or "Import-PSSession")
        {
            // Nothing has been written yet when the script's first line opens the session.
            if (Mode == Kind.Silent && !sessionSeen)
            {
                sessionSeen = true;
                Thread.Sleep(TimeSpan.FromSeconds(Amount));
                Environment.Exit(0);
            }
            return;
        }
        exchangeCalls++;
        if (Mode == Kind.KillAfterCalls && exchangeCalls > Amount)
        {
            // The calls made so far were carried out by the server, so their changes stay.
            Store.Flush();
            Kill();
        }
        if (Mode == Kind.Flood && exchangeCalls == 1)
            Flood(cmdlet);
        if (Mode == Kind.StopAtCall && exchangeCalls == Amount)
        {
            // A terminating error, as a cmdlet raises one: it stops the statement that called it.
            cmdlet.ThrowTerminatingError(new ErrorRecord(
                new InvalidOperationException($"{name} failed with a terminating error (EXCHANGE_SIM_FAULT stop-at-call:{Amount})."),
                "SimulatedTerminatingError", ErrorCategory.OperationStopped, null));
        }
    }

    // Called by the wrapped Export-Csv once the engine's cmdlet has written and closed its file.
    public static void AfterExport(PSCmdlet cmdlet, IDictionary bound)
    {
        var target = (bound["LiteralPath"] ?? bound["Path"])?.ToString();
        if (string.IsNullOrEmpty(target)) return;
        var path = cmdlet.SessionState.Path.GetUnresolvedProviderPathFromPSPath(target);
        var bytes = File.ReadAllBytes(path);
        switch (Mode)
        {
            case Kind.KillInExport:
                // What a kill half-way through the writing leaves: the file's first half.
                File.WriteAllBytes(path, bytes[..(bytes.Length / 2)]);
                Kill();
                break;
            case Kind.ExportCut:
                File.WriteAllBytes(path, bytes[..(int)Math.Min(bytes.Length, Amount < 0 ? bytes.Length / 2 : Amount)]);
                break;
            case Kind.ExportLatin1:
                var text = new UTF8Encoding(false, true).GetString(bytes);
                File.WriteAllBytes(path, Encoding.Latin1.GetBytes(text.TrimStart('\uFEFF')));
                break;
        }
    }

    // Lines of 100 bytes: the line's number in eight digits, a blank, 90 "x" and a line break.
    private static void Flood(PSCmdlet cmdlet)
    {
        const int lineBytes = 100;
        long lines = Amount * 1024 * 1024 / lineBytes;
        var block = new StringBuilder(1000 * lineBytes);
        var fill = new string('x', 90);
        for (long i = 1; i <= lines; i++)
        {
            block.Append(i.ToString("D8")).Append(' ').Append(fill).Append('\n');
            if (block.Length >= 1000 * lineBytes || i == lines)
            {
                cmdlet.Host.UI.Write(block.ToString());
                block.Clear();
            }
        }
    }

    // SIGKILL, as when the machine or an administrator ends the process: no clean-up, no exit code.
    // What was written so far is handed to the pipe first.
    private static void Kill()
    {
        Console.Out.Flush();
        Console.Error.Flush();
        Process.GetCurrentProcess().Kill();
        Thread.Sleep(Timeout.Infinite);
    }
}
