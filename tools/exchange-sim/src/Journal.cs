using System.Collections;
using System.Management.Automation;
using System.Text;
using System.Text.Encodings.Web;
using System.Text.Json;

namespace ExchangeSim;

// Appends one JSON line per cmdlet call to the file named by EXCHANGE_SIM_JOURNAL, so that
// tests can see exactly which values reached Exchange.
public static class Journal
{
    private static readonly JsonWriterOptions Options = new() { Encoder = JavaScriptEncoder.UnsafeRelaxedJsonEscaping };

    // whatIf marks a call that only said what it would do (-WhatIf): a test run, nothing changed.
    public static void Write(string cmdlet, IDictionary bound, bool whatIf = false)
    {
        var path = Environment.GetEnvironmentVariable("EXCHANGE_SIM_JOURNAL");
        if (string.IsNullOrEmpty(path)) return;
        var buffer = new MemoryStream();
        using (var w = new Utf8JsonWriter(buffer, Options))
        {
            w.WriteStartObject();
            w.WriteString("cmdlet", cmdlet);
            if (whatIf) w.WriteBoolean("whatIf", true);
            w.WritePropertyName("parameters");
            w.WriteStartObject();
            foreach (DictionaryEntry e in bound)
            {
                w.WritePropertyName(e.Key.ToString()!);
                WriteValue(w, e.Value, 0);
            }
            w.WriteEndObject();
            w.WriteEndObject();
        }
        buffer.WriteByte((byte)'\n');
        // One write in append mode, so lines of concurrent runs do not interleave.
        using var fs = new FileStream(path, FileMode.Append, FileAccess.Write, FileShare.ReadWrite | FileShare.Delete);
        fs.Write(buffer.GetBuffer(), 0, (int)buffer.Length);
    }

    // Something the organisation did of its own accord that a test needs to see, e.g. an export
    // merged into a file that was there: {"event":"MailboxExportMerged","details":{...}}.
    public static void Event(string name, IDictionary details)
    {
        var path = Environment.GetEnvironmentVariable("EXCHANGE_SIM_JOURNAL");
        if (string.IsNullOrEmpty(path)) return;
        var buffer = new MemoryStream();
        using (var w = new Utf8JsonWriter(buffer, Options))
        {
            w.WriteStartObject();
            w.WriteString("event", name);
            w.WritePropertyName("details");
            WriteValue(w, details, 0);
            w.WriteEndObject();
        }
        buffer.WriteByte((byte)'\n');
        using var fs = new FileStream(path, FileMode.Append, FileAccess.Write, FileShare.ReadWrite | FileShare.Delete);
        fs.Write(buffer.GetBuffer(), 0, (int)buffer.Length);
    }

    private static void WriteValue(Utf8JsonWriter w, object? value, int depth)
    {
        if (value is PSObject pso) value = pso.BaseObject is PSCustomObject ? pso : pso.BaseObject;
        switch (value)
        {
            case null:
                w.WriteNullValue();
                return;
            case string s:
                w.WriteStringValue(s);
                return;
            case bool b:
                w.WriteBooleanValue(b);
                return;
            case SwitchParameter sw:
                w.WriteBooleanValue(sw.IsPresent);
                return;
            case Enum en:
                w.WriteStringValue(en.ToString());
                return;
            case int or long or short or byte or uint or ulong or ushort or sbyte:
                w.WriteNumberValue(Convert.ToDecimal(value));
                return;
            case double or float or decimal:
                w.WriteNumberValue(Convert.ToDecimal(value));
                return;
            case Uri u:
                w.WriteStringValue(u.OriginalString);
                return;
            case UnlimitedInt { Value: int limit }:
                w.WriteNumberValue(limit);
                return;
            case UnlimitedCount { Limit: uint count }:
                w.WriteNumberValue(count);
                return;
            case IdParameter id:
                w.WriteStringValue(id.RawText);
                return;
            case IHasIdentity h:
                w.WriteStringValue(h.IdentityText);
                return;
            case ScriptBlock sb:
                w.WriteStringValue(sb.ToString());
                return;
            case IDictionary dict when depth < 8:
                w.WriteStartObject();
                foreach (DictionaryEntry e in dict)
                {
                    w.WritePropertyName(e.Key?.ToString() ?? "");
                    WriteValue(w, e.Value, depth + 1);
                }
                w.WriteEndObject();
                return;
            case IEnumerable seq when depth < 8:
                w.WriteStartArray();
                foreach (var item in seq) WriteValue(w, item, depth + 1);
                w.WriteEndArray();
                return;
            default:
                w.WriteStringValue(value.ToString());
                return;
        }
    }
}
