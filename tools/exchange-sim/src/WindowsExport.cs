using System.Collections;
using System.Text;

namespace ExchangeSim;

// Windows PowerShell 5.1 writes "-Encoding UTF8" as UTF-8 with a byte-order mark; PowerShell 7, whose
// engine this is, writes it without one ("utf8BOM" is its name for the 5.1 form). As powershell.exe,
// the Export-Csv proxy passes the 5.1 form on (about_Character_Encoding, view=powershell-5.1).
public static class WindowsExport
{
    public static void MapEncoding(IDictionary bound)
    {
        if (bound["Encoding"] is string name && string.Equals(name, "UTF8", StringComparison.OrdinalIgnoreCase))
            bound["Encoding"] = new UTF8Encoding(true);
    }
}
