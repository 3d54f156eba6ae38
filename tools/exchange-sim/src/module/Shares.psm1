# The workstation's view of the file servers (EXCHANGE_SIM_SHARES, see Shares.cs): Get-ChildItem
# and Test-Path reach a UNC path as Windows does, through proxies of the engine's own cmdlets that
# hand them the share's local folder. Without EXCHANGE_SIM_SHARES there are no proxies, and a UNC
# path is as unreachable as it is to the engine on Linux.
$proxied = @()
if ([ExchangeSim.Shares]::Root) {
    foreach ($entry in @(@('Get-ChildItem', '$true'), @('Test-Path', '$false'))) {
        $cmdlet = Get-Command "Microsoft.PowerShell.Management\$($entry[0])" -CommandType Cmdlet
        $proxy = [System.Management.Automation.ProxyCommand]::Create([System.Management.Automation.CommandMetadata]::new($cmdlet))
        $anchor = '$wrappedCmd = $ExecutionContext.InvokeCommand.GetCommandInfo('
        if (-not $proxy.Contains($anchor)) { $anchor = '$wrappedCmd = $ExecutionContext.InvokeCommand.GetCommand(' }
        if (-not $proxy.Contains($anchor)) { throw "$($entry[0]) has changed: no proxy for it." }
        $proxy = $proxy.Replace($anchor, "[ExchangeSim.Shares]::MapBound(`$PSCmdlet, `$PSBoundParameters, $($entry[1]))`n        " + $anchor)
        . ([scriptblock]::Create("function $($entry[0]) {`n" + $proxy + "`n}"))
        $proxied += $entry[0]
    }
}
Export-ModuleMember -Function $proxied
