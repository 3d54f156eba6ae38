using System.Globalization;
using System.Management.Automation;
using System.Management.Automation.Runspaces;

namespace ExchangeSim;

public static class Program
{
    public static int Main(string[] args)
    {
        if (args.Length > 0 && args[0] == "--generate-org")
        {
            return Generator.Run(args[1..]);
        }
        if (args.Length > 0 && args[0] == "--generate-exchange2010")
        {
            return Generator.RunExchange2010(args[1..]);
        }
        if (args.Length > 0 && args[0] == "--generate-monitor")
        {
            return Generator.RunMonitor(args[1..]);
        }
        if (args.Length > 0 && args[0] == "--generate-large-ou")
        {
            return Generator.RunLargeOu(args[1..]);
        }

        if (Faults.Invalid is not null)
        {
            Console.Error.WriteLine(Faults.Invalid);
            return 2;
        }
        if (Costs.Invalid is not null)
        {
            Console.Error.WriteLine(Costs.Invalid);
            return 2;
        }
        if (Environment.GetEnvironmentVariable("EXCHANGE_SIM_WINDOWS") == "1")
        {
            if (WindowsScriptFile.Invalid is not null)
            {
                Console.Error.WriteLine(WindowsScriptFile.Invalid);
                return 2;
            }
            args = WindowsScriptFile.Prepare(args);
        }

        // The engine reads these at start-up; a run must neither phone home nor look for updates.
        Environment.SetEnvironmentVariable("POWERSHELL_TELEMETRY_OPTOUT", "1");
        Environment.SetEnvironmentVariable("POWERSHELL_UPDATECHECK", "Off");
        EnsureWritableHome();
        UseClientCulture();

        var iss = InitialSessionState.CreateDefault2();
        iss.ThrowOnRunspaceOpenError = true;
        iss.ImportPSModule(new[]
        {
            Path.Combine(AppContext.BaseDirectory, "module", "ExchangeSim.psm1"),
            Path.Combine(AppContext.BaseDirectory, "module", "Shares.psm1"),
        });
        foreach (var t in DisplayDefaults()) iss.Types.Add(new SessionStateTypeEntry(t, false));

        AppDomain.CurrentDomain.ProcessExit += (_, _) =>
        {
            FlushQuietly();
            WindowsScriptFile.RemoveCopy();
        };
        int code;
        try
        {
            code = Microsoft.PowerShell.ConsoleShell.Start(iss, string.Empty, string.Empty, args);
        }
        finally
        {
            FlushQuietly();
            WindowsScriptFile.RemoveCopy();
        }
        return code;
    }

    private static void FlushQuietly()
    {
        try
        {
            Sessions.Touch();
        }
        catch (Exception e)
        {
            Console.Error.WriteLine("The simulated Exchange sessions could not be saved: " + e.Message);
        }
        try
        {
            Store.Flush();
        }
        catch (Exception e)
        {
            Console.Error.WriteLine("The simulated Exchange organisation could not be saved: " + e.Message);
        }
    }

    // Output (Export-Csv dates and numbers) follows the client's culture, as on the administrator's
    // machine. A Windows machine always has one; the C/POSIX locale of a bare Linux environment
    // means none, and then the run uses Windows' default, en-US.
    private static void UseClientCulture()
    {
        var culture = (CultureInfo)(CultureInfo.CurrentCulture.Name.Length == 0 ? new CultureInfo("en-US") : CultureInfo.CurrentCulture).Clone();
        // ICU writes a narrow no-break space before AM/PM; Windows writes a blank.
        var f = culture.DateTimeFormat;
        f.LongTimePattern = f.LongTimePattern.Replace('\u202F', ' ');
        f.ShortTimePattern = f.ShortTimePattern.Replace('\u202F', ' ');
        f.FullDateTimePattern = f.FullDateTimePattern.Replace('\u202F', ' ');
        CultureInfo.DefaultThreadCurrentCulture = culture;
        CultureInfo.DefaultThreadCurrentUICulture = CultureInfo.CurrentUICulture.Name.Length == 0 ? culture : CultureInfo.CurrentUICulture;
        CultureInfo.CurrentCulture = culture;
        CultureInfo.CurrentUICulture = CultureInfo.DefaultThreadCurrentUICulture;
    }

    private static void EnsureWritableHome()
    {
        var home = Environment.GetEnvironmentVariable("HOME");
        if (!string.IsNullOrEmpty(home) && IsWritable(home)) return;
        var fallback = Path.Combine(Path.GetTempPath(), "exchange-sim-home");
        Directory.CreateDirectory(fallback);
        Environment.SetEnvironmentVariable("HOME", fallback);
    }

    private static bool IsWritable(string dir)
    {
        try
        {
            if (!Directory.Exists(dir)) return false;
            var probe = Path.Combine(dir, ".exchange-sim-probe-" + Environment.ProcessId);
            File.WriteAllText(probe, "");
            File.Delete(probe);
            return true;
        }
        catch (Exception)
        {
            return false;
        }
    }

    // Which properties the console log shows for each object when a script does not select any,
    // close to the table views of the Exchange Management Shell.
    private static IEnumerable<TypeData> DisplayDefaults()
    {
        TypeData T<TObj>(params string[] props) => new(typeof(TObj)) { DefaultDisplayPropertySet = new PropertySetData(props), IsOverride = true };
        yield return T<ExchangeServer>("Name", "Site", "ServerRole", "AdminDisplayVersion");
        yield return T<ServerComponentState>("ServerFqdn", "Component", "State");
        yield return T<MailboxDatabase>("Name", "Server", "Recovery", "ReplicationType");
        yield return T<Mailbox>("Name", "Alias", "ServerName", "ProhibitSendQuota");
        yield return T<MailboxStatistics>("DisplayName", "ItemCount", "StorageLimitStatus", "LastLogonTime");
        yield return T<MailboxPermission>("Identity", "User", "AccessRights", "IsInherited");
        yield return T<MoveRequest>("DisplayName", "Status", "TargetDatabase");
        yield return T<MoveRequestStatistics>("DisplayName", "StatusDetail", "TotalMailboxSize", "PercentComplete");
        yield return T<MailboxExportRequest>("Name", "Mailbox", "Status");
        yield return T<SimPSSession>("Id", "Name", "ComputerName", "State");
    }
}
