using System.Text.Json;

namespace ExchangeSim;

public sealed class StateException : Exception
{
    public StateException(string message, Exception? inner = null) : base(message, inner) { }
}

// The organisation file named by EXCHANGE_SIM_STATE.
//
// Readers never lock: writers replace the file by renaming a complete new one over it.
// The first change a run makes takes an exclusive lock on "<state>.lock", re-reads the file if
// another run replaced it meanwhile, and keeps the lock until the run ends, when the changed
// state is written once. So concurrent runs serialise their changes and a large organisation
// is written once per run rather than once per cmdlet call.
public static class Store
{
    private static Org? current;
    private static string? loadedPath;
    private static (DateTime mtime, long length) loadedStamp;
    private static FileStream? lockStream;
    private static bool dirty;

    // Increases whenever the organisation is read anew, so objects from an older read are known stale.
    public static int Generation { get; private set; }

    public static TimeSpan LockTimeout { get; set; } = TimeSpan.FromSeconds(
        double.TryParse(Environment.GetEnvironmentVariable("EXCHANGE_SIM_LOCK_TIMEOUT"), out var s) && s > 0 ? s : 60);

    public static string StatePath
    {
        get
        {
            var p = Environment.GetEnvironmentVariable("EXCHANGE_SIM_STATE");
            if (string.IsNullOrEmpty(p))
                throw new StateException("The simulated Exchange organisation is not configured: the environment variable EXCHANGE_SIM_STATE names no state file.");
            return Path.GetFullPath(p);
        }
    }

    public static Org Org
    {
        get
        {
            if (current is null || loadedPath != StatePath) Load();
            return current!;
        }
    }

    private static (DateTime, long) Stamp(string path)
    {
        var fi = new FileInfo(path);
        return (fi.LastWriteTimeUtc, fi.Length);
    }

    private static void Load()
    {
        var path = StatePath;
        if (!File.Exists(path))
            throw new StateException($"The simulated Exchange organisation state file '{path}' does not exist.");
        try
        {
            var stamp = Stamp(path);
            OrgState? state;
            using (var fs = new FileStream(path, FileMode.Open, FileAccess.Read, FileShare.ReadWrite | FileShare.Delete, 1 << 20))
            {
                state = JsonSerializer.Deserialize(fs, StateJson.Default.OrgState);
            }
            if (state is null) throw new StateException($"The simulated Exchange organisation state file '{path}' is empty.");
            var org = new Org(state);
            org.Validate();
            current = org;
            Generation++;
            loadedPath = path;
            loadedStamp = stamp;
        }
        catch (JsonException e)
        {
            throw new StateException($"The simulated Exchange organisation state file '{path}' is damaged: {e.Message}", e);
        }
        catch (IOException e)
        {
            throw new StateException($"The simulated Exchange organisation state file '{path}' cannot be read: {e.Message}", e);
        }
        catch (UnauthorizedAccessException e)
        {
            throw new StateException($"The simulated Exchange organisation state file '{path}' cannot be read: {e.Message}", e);
        }
    }

    // Called before a change: takes the lock and makes sure the change applies to the newest state.
    public static Org BeginChange()
    {
        var path = StatePath;
        if (lockStream is null)
        {
            var lockPath = path + ".lock";
            var deadline = DateTime.UtcNow + LockTimeout;
            while (true)
            {
                try
                {
                    lockStream = new FileStream(lockPath, FileMode.OpenOrCreate, FileAccess.ReadWrite, FileShare.None);
                    break;
                }
                catch (IOException) when (DateTime.UtcNow < deadline)
                {
                    Thread.Sleep(25);
                }
                catch (IOException e)
                {
                    throw new StateException($"The simulated Exchange organisation state '{path}' stayed locked by another run for {LockTimeout.TotalSeconds:0} seconds.", e);
                }
                catch (UnauthorizedAccessException e)
                {
                    throw new StateException($"The lock file '{lockPath}' cannot be created: {e.Message}", e);
                }
            }
            if (current is null || loadedPath != path || !File.Exists(path) || Stamp(path) != loadedStamp)
            {
                Load();
            }
        }
        return Org;
    }

    public static void MarkChanged() => dirty = true;

    // Writes the changed state (if any) and releases the lock. Runs once, when the run ends.
    public static void Flush()
    {
        try
        {
            if (dirty && current is not null && loadedPath is not null)
            {
                // Requests whose cancellation has gone through are no longer kept.
                current.State.MoveRequests.RemoveAll(r => r.Gone);
                var tmp = loadedPath + ".tmp-" + Environment.ProcessId;
                using (var fs = new FileStream(tmp, FileMode.Create, FileAccess.Write, FileShare.None, 1 << 20))
                {
                    using (var writer = new Utf8JsonWriter(fs, new JsonWriterOptions { Indented = current.State.Mailboxes.Count < 5000, Encoder = System.Text.Encodings.Web.JavaScriptEncoder.UnsafeRelaxedJsonEscaping }))
                    {
                        JsonSerializer.Serialize(writer, current.State, StateJson.Default.OrgState);
                    }
                    fs.Flush(true);
                }
                File.Move(tmp, loadedPath, overwrite: true);
                dirty = false;
            }
        }
        finally
        {
            lockStream?.Dispose();
            lockStream = null;
        }
    }

    public static void WriteState(OrgState state, string path, bool indented)
    {
        var tmp = path + ".tmp-" + Environment.ProcessId;
        using (var fs = new FileStream(tmp, FileMode.Create, FileAccess.Write, FileShare.None, 1 << 20))
        using (var writer = new Utf8JsonWriter(fs, new JsonWriterOptions { Indented = indented, Encoder = System.Text.Encodings.Web.JavaScriptEncoder.UnsafeRelaxedJsonEscaping }))
        {
            JsonSerializer.Serialize(writer, state, StateJson.Default.OrgState);
        }
        File.Move(tmp, path, overwrite: true);
    }
}
