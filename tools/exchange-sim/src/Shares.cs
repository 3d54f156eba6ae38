using System.Collections;
using System.Management.Automation;
using System.Text;

namespace ExchangeSim;

// The file servers behind UNC paths. EXCHANGE_SIM_SHARES names a folder that stands for them:
// \\host\share\rest is <folder>/host/share/rest, each part matched without regard to case as
// Windows matches it. A file "<share>.access" beside a share's folder may take it away from one
// side: a line "exchange-cannot-write" (the Exchange servers may not write there, so an export
// into it fails) or "workstation-cannot-read" (the administrator's own account may not read it).
// Without EXCHANGE_SIM_SHARES no share is modelled: exports are only recorded, and the workstation
// reaches no UNC path, as the engine on Linux reaches none.
public static class Shares
{
    public static string? Root
    {
        get
        {
            var root = Environment.GetEnvironmentVariable("EXCHANGE_SIM_SHARES");
            return string.IsNullOrEmpty(root) ? null : root;
        }
    }

    public enum Access { Missing, Denied, Open }

    // A UNC path cut into host, share and the rest; null for anything else.
    public static (string host, string share, string[] rest)? Parse(string path)
    {
        if (path.Length < 3 || !(path.StartsWith(@"\\", StringComparison.Ordinal) || path.StartsWith("//", StringComparison.Ordinal)))
            return null;
        var parts = path[2..].Split('\\', '/');
        if (parts.Length < 2 || parts[0].Length == 0 || parts[1].Length == 0) return null;
        return (parts[0], parts[1], parts[2..].Where(p => p.Length > 0).ToArray());
    }

    // The entry of a folder that has the name, ignoring case; the name itself when none has it.
    private static string Entry(string folder, string name)
    {
        if (Directory.Exists(folder))
            foreach (var e in Directory.EnumerateFileSystemEntries(folder))
            {
                var n = Path.GetFileName(e);
                if (string.Equals(n, name, StringComparison.OrdinalIgnoreCase)) return n;
            }
        return name;
    }

    // The local folder of the share, or null when the path is no UNC path or no share is modelled.
    private static string? ShareFolder(string path, out string[] rest, out string shareName)
    {
        rest = Array.Empty<string>();
        shareName = "";
        var root = Root;
        var unc = Parse(path);
        if (root is null || unc is null) return null;
        var host = Path.Combine(root, Entry(root, unc.Value.host));
        shareName = Entry(host, unc.Value.share);
        rest = unc.Value.rest;
        return Path.Combine(host, shareName);
    }

    private static bool Marked(string shareFolder, string word)
    {
        var access = shareFolder + ".access";
        return File.Exists(access) && File.ReadAllLines(access).Any(l => string.Equals(l.Trim(), word, StringComparison.OrdinalIgnoreCase));
    }

    // The local path of a UNC path, its parts matched ignoring case; null when none is modelled.
    public static string? Local(string path, out Access access, bool forExchange)
    {
        access = Access.Missing;
        var share = ShareFolder(path, out var rest, out _);
        if (share is null) return null;
        if (!Directory.Exists(share)) return share;
        access = Marked(share, forExchange ? "exchange-cannot-write" : "workstation-cannot-read") ? Access.Denied : Access.Open;
        var local = share;
        foreach (var part in rest) local = Path.Combine(local, Entry(local, part));
        return local;
    }

    // What an export writes: its file created, or an existing one (any letter case) merged into, as
    // Exchange merges an export into the folders of a .pst that is already there. Gives the failure
    // text when the Exchange servers cannot write there, null when written; merged says which.
    public static string? WriteExport(string uncPath, string content, out bool merged)
    {
        merged = false;
        var local = Local(uncPath, out var access, forExchange: true);
        if (local is null) return null;
        if (access == Access.Denied) return $"Access to the path '{uncPath}' is denied.";
        var folder = Path.GetDirectoryName(local);
        if (access == Access.Missing || folder is null || !Directory.Exists(folder))
            return $"Could not find a part of the path '{uncPath}'.";
        if (Directory.Exists(local)) return $"Access to the path '{uncPath}' is denied.";
        merged = File.Exists(local);
        File.AppendAllText(local, content, new UTF8Encoding(false));
        return null;
    }

    // For the file-system cmdlets' proxies: every UNC value of -Path or -LiteralPath becomes its
    // local path. A share the workstation cannot reach gives the error Windows gives (listing) or
    // a path that is not there (Test-Path, which answers $false); the local folder's name never
    // shows in an error.
    public static void MapBound(PSCmdlet cmdlet, IDictionary bound, bool listing)
    {
        foreach (var key in new[] { "Path", "LiteralPath" })
        {
            if (!bound.Contains(key)) continue;
            var raw = bound[key] is PSObject o ? o.BaseObject : bound[key];
            var values = raw switch
            {
                string s => new[] { s },
                IEnumerable e => e.Cast<object?>().Select(v => v?.ToString() ?? "").ToArray(),
                _ => null,
            };
            if (values is null || !values.Any(v => Parse(v) is not null) || Root is null) continue;
            var mapped = new List<string>();
            foreach (var v in values)
            {
                var local = Parse(v) is null ? null : Local(v, out var access, forExchange: false) is string l ? (l, access) : default((string, Access)?);
                if (local is null) { mapped.Add(v); continue; }
                var (path, reach) = local.Value;
                if (reach != Access.Open)
                {
                    if (listing)
                    {
                        var e = reach == Access.Denied
                            ? new ErrorRecord(new UnauthorizedAccessException($"Access to the path '{v}' is denied."), "DirUnauthorizedAccessError,Microsoft.PowerShell.Commands.GetChildItemCommand", ErrorCategory.PermissionDenied, v)
                            : new ErrorRecord(new ItemNotFoundException($"Cannot find path '{v}' because it does not exist."), "PathNotFound,Microsoft.PowerShell.Commands.GetChildItemCommand", ErrorCategory.ObjectNotFound, v);
                        cmdlet.WriteError(e);
                        // The cmdlet still runs, over an empty folder, so it lists nothing more.
                        path = Path.Combine(Root, ".unreachable");
                        Directory.CreateDirectory(path);
                    }
                    else
                    {
                        path = Path.Combine(Root, ".unreachable", Guid.NewGuid().ToString("N"));
                    }
                }
                mapped.Add(path);
            }
            bound[key] = mapped.ToArray();
        }
    }
}
