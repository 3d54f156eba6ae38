using System.Text.Json;

namespace ExchangeSim;

// The shells a user holds open on the organisation's servers, across runs, as Exchange counts
// them: a session opened by New-PSSession stays counted until Remove-PSSession closes it or it
// has been idle for the idle time-out; a process that ends without Remove-PSSession leaves it
// open. Kept in "<state>.sessions" beside the organisation, changed under its own lock.
public static class Sessions
{
    public const int MaxConcurrentShells = 18;

    // The sessions this process opened and has not removed.
    private static readonly List<string> held = new();

    // WinRM's shell idle time-out (2 hours) unless a test sets EXCHANGE_SIM_SESSION_IDLE_TIMEOUT (seconds).
    private static TimeSpan IdleTimeout =>
        double.TryParse(Environment.GetEnvironmentVariable("EXCHANGE_SIM_SESSION_IDLE_TIMEOUT"), System.Globalization.NumberStyles.Float,
            System.Globalization.CultureInfo.InvariantCulture, out var s) && s >= 0
            ? TimeSpan.FromSeconds(s)
            : TimeSpan.FromHours(2);

    private static string User => Environment.UserDomainName + "\\" + Environment.UserName;

    private static string FilePath => Store.StatePath + ".sessions";

    // Opens a session for the signed-in user; the error text when the user already holds the maximum.
    public static string? Open(out string id)
    {
        id = Guid.NewGuid().ToString("D");
        var newId = id;
        string? refused = null;
        Change(list =>
        {
            if (list.Count(e => e.User == User) >= MaxConcurrentShells)
            {
                refused = $"This user is allowed a maximum of {MaxConcurrentShells} concurrent shells, which has been exceeded.";
                return;
            }
            list.Add(new SessionEntry { User = User, Id = newId, LastUsed = DateTime.UtcNow });
        });
        if (refused is null) held.Add(id);
        return refused;
    }

    public static void Remove(string id)
    {
        held.Remove(id);
        Change(list => list.RemoveAll(e => e.Id == id));
    }

    // When the process ends, the sessions it left open start their idle time from now.
    public static void Touch()
    {
        if (held.Count == 0) return;
        Change(list =>
        {
            foreach (var e in list)
                if (held.Contains(e.Id)) e.LastUsed = DateTime.UtcNow;
        });
    }

    private static void Change(Action<List<SessionEntry>> change)
    {
        var path = FilePath;
        var deadline = DateTime.UtcNow + Store.LockTimeout;
        while (true)
        {
            try
            {
                using var fs = new FileStream(path, FileMode.OpenOrCreate, FileAccess.ReadWrite, FileShare.None);
                var list = new List<SessionEntry>();
                if (fs.Length > 0)
                {
                    list = JsonSerializer.Deserialize(fs, SessionsJson.Default.ListEntry) ?? new List<SessionEntry>();
                }
                var now = DateTime.UtcNow;
                list.RemoveAll(e => now - e.LastUsed > IdleTimeout);
                change(list);
                fs.SetLength(0);
                fs.Position = 0;
                JsonSerializer.Serialize(fs, list, SessionsJson.Default.ListEntry);
                return;
            }
            catch (IOException) when (DateTime.UtcNow < deadline)
            {
                Thread.Sleep(20);
            }
        }
    }
}

public sealed class SessionEntry
{
    public string User { get; set; } = "";
    public string Id { get; set; } = "";
    public DateTime LastUsed { get; set; }
}

[System.Text.Json.Serialization.JsonSerializable(typeof(List<SessionEntry>), TypeInfoPropertyName = "ListEntry")]
internal sealed partial class SessionsJson : System.Text.Json.Serialization.JsonSerializerContext { }
