using System.Text;

namespace ExchangeSim;

// Windows PowerShell 5.1 reads a script file without a byte-order mark in the system's ANSI code
// page (PowerShell 7, whose engine this is, reads it as UTF-8). As powershell.exe, a script named
// by -File is read that way: its bytes are decoded in the code page EXCHANGE_SIM_ANSI_CODEPAGE
// (default 1252) and the engine runs a UTF-8 copy with a byte-order mark, made under the same file
// name in a private folder and removed at exit. A file with a mark is run as it stands; the engine
// reads the mark as Windows PowerShell does.
public static class WindowsScriptFile
{
    public const int DefaultAnsiCodePage = 1252;

    private static string? copyFolder;

    // Why EXCHANGE_SIM_ANSI_CODEPAGE was refused, or null.
    public static string? Invalid { get; private set; }

    public static Encoding? AnsiEncoding { get; private set; }

    static WindowsScriptFile()
    {
        Encoding.RegisterProvider(CodePagesEncodingProvider.Instance);
        var value = Environment.GetEnvironmentVariable("EXCHANGE_SIM_ANSI_CODEPAGE");
        var codePage = DefaultAnsiCodePage;
        if (!string.IsNullOrEmpty(value) && !int.TryParse(value, out codePage))
        {
            Invalid = $"EXCHANGE_SIM_ANSI_CODEPAGE: \"{value}\" is no code page number";
            return;
        }
        try
        {
            // Windows' conversion maps bytes it cannot map to a character of its own, never to an error.
            AnsiEncoding = Encoding.GetEncoding(codePage, EncoderFallback.ReplacementFallback, DecoderFallback.ReplacementFallback);
        }
        catch (Exception e) when (e is ArgumentException or NotSupportedException)
        {
            Invalid = $"EXCHANGE_SIM_ANSI_CODEPAGE: code page {codePage} is not available ({e.Message})";
        }
    }

    // The arguments with the -File script replaced by its UTF-8 copy when it has no byte-order mark.
    // Windows PowerShell takes -File (or a prefix of it) as its last parameter: the
    // next argument is the script, the rest are the script's. -Command ends the switches.
    public static string[] Prepare(string[] args)
    {
        for (var i = 0; i < args.Length; ++i)
        {
            var a = args[i];
            if (a.Length < 2 || a[0] != '-') return args; // a command text
            var name = a[1..].ToLowerInvariant();
            if ("command".StartsWith(name, StringComparison.Ordinal) || name == "encodedcommand") return args;
            if (!"file".StartsWith(name, StringComparison.Ordinal)) continue;
            if (i + 1 >= args.Length || !File.Exists(args[i + 1])) return args; // the engine says what is wrong
            var copy = DecodedCopy(args[i + 1]);
            if (copy is null) return args;
            var result = (string[])args.Clone();
            result[i + 1] = copy;
            return result;
        }
        return args;
    }

    public static void RemoveCopy()
    {
        var folder = Interlocked.Exchange(ref copyFolder, null);
        if (folder is null) return;
        try
        {
            Directory.Delete(folder, true);
        }
        catch (IOException)
        {
        }
        catch (UnauthorizedAccessException)
        {
        }
    }

    private static bool HasByteOrderMark(byte[] b) =>
        (b.Length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ||
        (b.Length >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)));

    private static string? DecodedCopy(string path)
    {
        var bytes = File.ReadAllBytes(path);
        if (HasByteOrderMark(bytes)) return null;
        var text = AnsiEncoding!.GetString(bytes);
        var folder = Directory.CreateTempSubdirectory("exchange-sim-script-").FullName;
        copyFolder = folder;
        var copy = Path.Combine(folder, Path.GetFileName(path));
        File.WriteAllText(copy, text, new UTF8Encoding(true));
        return copy;
    }
}
