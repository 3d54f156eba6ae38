# The remote-session side of the simulated Exchange organisation.
#
# New-PSSession opens a "session" only to an Exchange server of the organisation's
# PowerShell endpoint; Import-PSSession then imports the Exchange cmdlets, which live in
# Exchange.ps1 and become a temporary module in the global scope, as a real remote session's
# proxy commands do. Before that import the Exchange cmdlets do not exist.

$script:ExchangeText = [System.IO.File]::ReadAllText((Join-Path $PSScriptRoot 'Exchange.ps1'))
$script:ExchangeCommands = [scriptblock]::Create($script:ExchangeText)

# The commands' text without the parameters that the administrator's roles leave out ("Cmdlet
# -Parameter"): each such parameter is renamed to one no caller names, so the binder refuses it as
# "A parameter cannot be found that matches parameter name ..." and Get-Command does not list it.
function Get-GrantedExchangeCommands([string[]] $notGranted) {
    if (-not $notGranted) { return $script:ExchangeCommands }
    $ast = [System.Management.Automation.Language.Parser]::ParseInput($script:ExchangeText, [ref]$null, [ref]$null)
    $cuts = [System.Collections.Generic.List[object]]::new()
    foreach ($entry in $notGranted) {
        $command, $parameter = $entry -split ' -', 2
        $function = $ast.Find({ param($a) $a -is [System.Management.Automation.Language.FunctionDefinitionAst] -and $a.Name -eq $command }, $false)
        if ($null -eq $function -or $null -eq $function.Body.ParamBlock) { continue }
        foreach ($p in $function.Body.ParamBlock.Parameters) {
            if ($p.Name.VariablePath.UserPath -eq $parameter) { $cuts.Add($p.Name.Extent) }
        }
    }
    $text = $script:ExchangeText
    foreach ($extent in ($cuts | Sort-Object StartOffset -Descending)) {
        $text = $text.Substring(0, $extent.StartOffset) + '$NotGrantedByRole_' + $extent.Text.Substring(1) + $text.Substring($extent.EndOffset)
    }
    [scriptblock]::Create($text)
}

function New-PSSession {
    [CmdletBinding(DefaultParameterSetName = 'ComputerName')]
    [OutputType([ExchangeSim.SimPSSession])]
    param(
        [Parameter(ParameterSetName = 'ComputerName', Position = 0, ValueFromPipeline = $true)]
        [Alias('Cn')]
        [string[]] $ComputerName,

        [Parameter(ParameterSetName = 'Uri', Position = 0, Mandatory = $true, ValueFromPipelineByPropertyName = $true)]
        [Alias('URI', 'CU')]
        [uri[]] $ConnectionUri,

        [string] $ConfigurationName,
        [pscredential] $Credential,
        [System.Management.Automation.Runspaces.AuthenticationMechanism] $Authentication,
        [Parameter(ParameterSetName = 'Uri')]
        [switch] $AllowRedirection,
        [System.Management.Automation.Remoting.PSSessionOption] $SessionOption,
        [string[]] $Name,
        [Parameter(ParameterSetName = 'ComputerName')]
        [int] $Port,
        [Parameter(ParameterSetName = 'ComputerName')]
        [switch] $UseSSL,
        [int] $ThrottleLimit
    )
    process {
        $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters)
        if ($simError) { throw $simError }
    }
}

function Import-PSSession {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0)]
        [ValidateNotNull()]
        [ExchangeSim.SimPSSession] $Session,

        [Parameter(Position = 1)]
        [Alias('Name')]
        [string[]] $CommandName,

        [Parameter(Position = 2)]
        [string[]] $FormatTypeName,

        [string] $Prefix,
        [switch] $DisableNameChecking,
        [switch] $AllowClobber,
        [object[]] $ArgumentList,
        [string[]] $Module,
        [string] $CommandType
    )
    $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters)
    if ($simError) { throw $simError }

    $letters = 'abcdefghijklmnopqrstuvwxyz0123456789'.ToCharArray()
    $moduleName = 'tmp_' + (-join (Get-Random -InputObject $letters -Count 8)) + '.' + (-join (Get-Random -InputObject $letters -Count 3))
    $dynamic = New-Module -Name $moduleName -ScriptBlock (Get-GrantedExchangeCommands ([ExchangeSim.Cmdlets]::ParametersNotGranted()))
    [ExchangeSim.Cmdlets]::DescribeImportedModule($dynamic, $Session)
    # A command of a role the administrator doesn't hold is not part of the session at all.
    $notGranted = [ExchangeSim.Cmdlets]::CommandsNotGranted()
    $granted = @(foreach ($f in $dynamic.ExportedFunctions.Keys) { if ($notGranted -notcontains $f) { $f } })
    if ($CommandName) { $granted = @(foreach ($f in $granted) { foreach ($p in $CommandName) { if ($f -like $p) { $f; break } } }) }
    $importArgs = @{ ModuleInfo = $dynamic; Global = $true; PassThru = $true; DisableNameChecking = $true; Function = $granted }
    if ($Prefix) { $importArgs.Prefix = $Prefix }
    Import-Module @importArgs
}

# Closes the session on the server, so that it no longer counts against the user's shells.
function Remove-PSSession {
    [CmdletBinding(DefaultParameterSetName = 'Session', SupportsShouldProcess = $true)]
    param(
        [Parameter(ParameterSetName = 'Session', Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ValidateNotNull()]
        [ExchangeSim.SimPSSession[]] $Session
    )
    process {
        $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters)
        if ($simError) { throw $simError }
    }
}

# Windows PowerShell keeps an execution policy per user and the console sets it before each
# run. The engine on Linux refuses the call, so runs that stand in for powershell.exe accept
# it (with its real parameters) and change nothing: scripts are never blocked here.
function Set-ExecutionPolicy {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'Medium')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipelineByPropertyName = $true)]
        [Microsoft.PowerShell.ExecutionPolicy] $ExecutionPolicy,
        [Parameter(Position = 1, ValueFromPipelineByPropertyName = $true)]
        [Microsoft.PowerShell.ExecutionPolicyScope] $Scope = 'LocalMachine',
        [switch] $Force
    )
}

# A fault in the result file (EXCHANGE_SIM_FAULT) strikes once the engine's own Export-Csv has
# written and closed its file: a proxy of that cmdlet hands the file to the fault afterwards. As
# powershell.exe the proxy also gives "-Encoding UTF8" the byte-order mark Windows PowerShell 5.1
# writes with it (PowerShell 7 writes none).
$wrapExport = [ExchangeSim.Faults]::WrapsExport -or $env:EXCHANGE_SIM_WINDOWS -eq '1'
if ($wrapExport) {
    $exportCsv = Get-Command Microsoft.PowerShell.Utility\Export-Csv -CommandType Cmdlet
    $proxy = [System.Management.Automation.ProxyCommand]::Create([System.Management.Automation.CommandMetadata]::new($exportCsv))
    $end = '$steppablePipeline.End()'
    $begin = '$wrappedCmd = '
    # The cmdlet turns an encoding's name into an Encoding with an attribute a proxy cannot carry,
    # so the proxy takes any value and leaves the conversion to the cmdlet.
    $encoding = '[System.Text.Encoding]'
    if (-not $proxy.Contains($end) -or -not $proxy.Contains($begin) -or -not $proxy.Contains($encoding)) {
        throw 'Export-Csv has changed: no proxy for it.'
    }
    $proxy = $proxy.Replace($encoding, '[System.Object]')
    if ($env:EXCHANGE_SIM_WINDOWS -eq '1') {
        $proxy = $proxy.Replace($begin, '[ExchangeSim.WindowsExport]::MapEncoding($PSBoundParameters); ' + $begin)
    }
    if ([ExchangeSim.Faults]::WrapsExport) {
        $proxy = $proxy.Replace($end, $end + '; [ExchangeSim.Faults]::AfterExport($PSCmdlet, $PSBoundParameters)')
    }
    . ([scriptblock]::Create("function Export-Csv {`n" + $proxy + "`n}"))
}

$exported = @('New-PSSession', 'Import-PSSession', 'Remove-PSSession')
if ($env:EXCHANGE_SIM_WINDOWS -eq '1') { $exported += 'Set-ExecutionPolicy' }
if ($wrapExport) { $exported += 'Export-Csv' }
Export-ModuleMember -Function $exported
