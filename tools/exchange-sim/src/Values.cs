using System.Globalization;
using System.Text;

namespace ExchangeSim;

// The culture a remote session formats in: the client's own culture, sent when the session opens,
// unless New-PSSession was given session options with another.
public static class SessionCulture
{
    public static CultureInfo Current { get; set; } = CultureInfo.CurrentCulture;
    // The language the session speaks: its messages, "What if:" among them.
    public static CultureInfo UI { get; set; } = CultureInfo.CurrentUICulture;

    // The wording is the simulator's: what matters is that it is not the English "What if: ".
    public static string WhatIfPrefix(CultureInfo ui) => ui.TwoLetterISOLanguageName switch
    {
        "de" => "Was wäre wenn: ",
        "fr" => "WhatIf : ",
        _ => "[" + ui.Name + "] What if: ",
    };
}

// A byte count that prints the way Exchange prints sizes: "6.065 GB (6,512,255,010 bytes)" in
// en-US. The server formats in the session's culture: "553,9 GB (594.718.752.768 bytes)" in de-DE.
public sealed class ByteQuantifiedSize : IComparable<ByteQuantifiedSize>
{
    private static readonly string[] Units = { "B", "KB", "MB", "GB", "TB", "PB" };

    public ByteQuantifiedSize(ulong bytes) => Bytes = bytes;

    public ulong Bytes { get; }

    public ulong ToBytes() => Bytes;
    public ulong ToKB() => Bytes >> 10;
    public ulong ToMB() => Bytes >> 20;
    public ulong ToGB() => Bytes >> 30;
    public ulong ToTB() => Bytes >> 40;

    public int CompareTo(ByteQuantifiedSize? other) => other is null ? 1 : Bytes.CompareTo(other.Bytes);

    public override bool Equals(object? obj) => obj is ByteQuantifiedSize o && o.Bytes == Bytes;
    public override int GetHashCode() => Bytes.GetHashCode();

    // Four significant digits, trailing zeros dropped: "553.9 GB", "152.1 MB", "51.85 KB", "512 KB", "0 B".
    public override string ToString()
    {
        var inv = SessionCulture.Current;
        var unit = 0;
        var scaled = (decimal)Bytes;
        while (unit < Units.Length - 1 && scaled >= 1024m)
        {
            scaled /= 1024m;
            unit++;
        }
        string figure;
        if (unit == 0)
        {
            figure = Bytes.ToString(inv);
        }
        else
        {
            var integerDigits = scaled >= 1000m ? 4 : scaled >= 100m ? 3 : scaled >= 10m ? 2 : 1;
            figure = Math.Round(scaled, 4 - integerDigits, MidpointRounding.AwayFromZero).ToString("0.###", inv);
        }
        return figure + " " + Units[unit] + " (" + Bytes.ToString("N0", inv) + " bytes)";
    }
}

// Exchange's Unlimited<ByteQuantifiedSize>: either "Unlimited" or a size.
public sealed class UnlimitedSize
{
    public static readonly UnlimitedSize Unlimited = new(null);

    public UnlimitedSize(ByteQuantifiedSize? value) => ValueOrNull = value;

    private ByteQuantifiedSize? ValueOrNull { get; }

    public bool IsUnlimited => ValueOrNull is null;

    public ByteQuantifiedSize? Value => ValueOrNull;

    public static UnlimitedSize FromBytes(long? bytes) =>
        bytes is null ? Unlimited : new UnlimitedSize(new ByteQuantifiedSize((ulong)Math.Max(0, bytes.Value)));

    public override string ToString() => ValueOrNull?.ToString() ?? "Unlimited";
}

// A result-size limit: a number or "Unlimited", as Get-Mailbox -ResultSize takes it.
public sealed class UnlimitedCount
{
    public UnlimitedCount(string text)
    {
        if (string.Equals(text?.Trim(), "Unlimited", StringComparison.OrdinalIgnoreCase))
        {
            Limit = null;
        }
        else if (uint.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out var n) && n > 0)
        {
            Limit = n;
        }
        else
        {
            throw new FormatException($"The value \"{text}\" isn't valid. Valid values are \"Unlimited\" or a number from 1 through {uint.MaxValue}.");
        }
    }

    public UnlimitedCount(int n) : this(n.ToString(CultureInfo.InvariantCulture)) { }

    public uint? Limit { get; }

    public bool IsUnlimited => Limit is null;

    public override string ToString() => Limit?.ToString(CultureInfo.InvariantCulture) ?? "Unlimited";
}

// A security principal as Exchange prints it in permission entries: "CORP\jsmith", "NT AUTHORITY\SELF".
public sealed class SecurityPrincipal
{
    public SecurityPrincipal(string name) => Name = name;

    public string Name { get; }

    public override string ToString() => Name;

    public override bool Equals(object? obj) => obj is SecurityPrincipal p && string.Equals(p.Name, Name, StringComparison.OrdinalIgnoreCase);
    public override int GetHashCode() => StringComparer.OrdinalIgnoreCase.GetHashCode(Name);
}

// The identity of a directory object as Exchange prints it: its canonical name,
// e.g. "corp.example.com/Europe/Sales/John Smith".
public sealed class ObjectIdentity
{
    public ObjectIdentity(string text, string? distinguishedName = null, string? objectGuid = null)
    {
        Text = text;
        DistinguishedName = distinguishedName;
        ObjectGuid = objectGuid;
    }

    public string Text { get; }
    public string? DistinguishedName { get; }
    public string? ObjectGuid { get; }
    public string Name => Text.Contains('/') ? Text[(Text.LastIndexOf('/') + 1)..] : Text;

    public override string ToString() => Text;

    public override bool Equals(object? obj) => obj is ObjectIdentity o && string.Equals(o.Text, Text, StringComparison.OrdinalIgnoreCase);
    public override int GetHashCode() => StringComparer.OrdinalIgnoreCase.GetHashCode(Text);
}

// Distinguished and canonical names of the directory.
public static class DirectoryNames
{
    public sealed record Rdn(string Type, string Value);

    // Splits an RFC 4514 distinguished name into its RDNs, leaf first, with escapes resolved.
    // Returns null for text that is not a distinguished name.
    public static List<Rdn>? ParseDn(string dn)
    {
        if (string.IsNullOrWhiteSpace(dn)) return null;
        var result = new List<Rdn>();
        var i = 0;
        while (i < dn.Length)
        {
            while (i < dn.Length && dn[i] == ' ') i++;
            var eq = dn.IndexOf('=', i);
            if (eq < 0) return null;
            var type = dn[i..eq].Trim();
            if (type.Length == 0 || !type.All(c => char.IsLetterOrDigit(c) || c == '-' || c == '.')) return null;
            i = eq + 1;
            var value = new StringBuilder();
            var bytes = new List<byte>();
            var lastSignificant = 0;
            while (i < dn.Length && dn[i] == ' ') i++;
            while (i < dn.Length)
            {
                var c = dn[i];
                if (c == '\\')
                {
                    if (i + 1 >= dn.Length) return null;
                    if (i + 2 < dn.Length && IsHex(dn[i + 1]) && IsHex(dn[i + 2]))
                    {
                        bytes.Add(Convert.ToByte(dn.Substring(i + 1, 2), 16));
                        i += 3;
                        continue;
                    }
                    FlushBytes(value, bytes);
                    value.Append(dn[i + 1]);
                    lastSignificant = value.Length;
                    i += 2;
                    continue;
                }
                FlushBytes(value, bytes);
                if (c == ',' || c == ';') break;
                if (c == '+' ) return null; // multi-valued RDNs do not occur in this directory
                value.Append(c);
                if (c != ' ') lastSignificant = value.Length;
                i++;
            }
            FlushBytes(value, bytes);
            if (lastSignificant < value.Length && value.Length > 0)
            {
                value.Length = Math.Max(lastSignificant, 0);
            }
            result.Add(new Rdn(type.ToUpperInvariant(), value.ToString()));
            if (i < dn.Length) i++; // separator
            else break;
        }
        return result.Count == 0 ? null : result;
    }

    private static bool IsHex(char c) => c is >= '0' and <= '9' or >= 'a' and <= 'f' or >= 'A' and <= 'F';

    private static void FlushBytes(StringBuilder sb, List<byte> bytes)
    {
        if (bytes.Count == 0) return;
        sb.Append(Encoding.UTF8.GetString(bytes.ToArray()));
        bytes.Clear();
    }

    // A comparison key: RDNs leaf first, values folded to upper case, joined by a character
    // that cannot occur in a name. A subtree test is then a suffix test.
    public static string Key(IEnumerable<Rdn> rdns) =>
        string.Join('\u0001', rdns.Select(r => r.Type + "=" + r.Value.ToUpperInvariant()));

    public static string? DnKey(string dn)
    {
        var rdns = ParseDn(dn);
        return rdns is null ? null : Key(rdns);
    }

    // "corp.example.com/Europe/Sales" for "OU=Sales,OU=Europe,DC=corp,DC=example,DC=com".
    public static string Canonical(List<Rdn> rdns)
    {
        var domain = string.Join('.', rdns.Where(r => r.Type == "DC").Select(r => r.Value));
        var path = rdns.Where(r => r.Type != "DC").Reverse().Select(r => r.Value.Replace("/", "\\/"));
        var sb = new StringBuilder(domain);
        foreach (var p in path) sb.Append('/').Append(p);
        return sb.ToString();
    }

    // The components of a canonical name, first the domain, then each container top-down.
    public static List<string>? ParseCanonical(string text)
    {
        if (string.IsNullOrWhiteSpace(text) || !text.Contains('/')) return null;
        var parts = new List<string>();
        var sb = new StringBuilder();
        for (var i = 0; i < text.Length; i++)
        {
            if (text[i] == '\\' && i + 1 < text.Length && text[i + 1] == '/')
            {
                sb.Append('/');
                i++;
            }
            else if (text[i] == '/')
            {
                parts.Add(sb.ToString());
                sb.Clear();
            }
            else
            {
                sb.Append(text[i]);
            }
        }
        parts.Add(sb.ToString());
        if (parts.Count > 0 && parts[^1].Length == 0) parts.RemoveAt(parts.Count - 1);
        return parts.Count == 0 ? null : parts;
    }

    // Escapes a value for use in a distinguished name.
    public static string EscapeDnValue(string value)
    {
        var sb = new StringBuilder();
        for (var i = 0; i < value.Length; i++)
        {
            var c = value[i];
            if (c is ',' or '+' or '"' or '\\' or '<' or '>' or ';' or '=' ||
                (c == '#' && i == 0) || (c == ' ' && (i == 0 || i == value.Length - 1)))
            {
                sb.Append('\\');
            }
            sb.Append(c);
        }
        return sb.ToString();
    }
}
