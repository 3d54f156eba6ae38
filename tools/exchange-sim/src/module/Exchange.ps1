# The Exchange cmdlets of the simulated organisation. Import-PSSession turns this file into a
# temporary module in the global scope. Parameter names, types and sets follow Exchange's
# cmdlets so the engine's binder accepts and refuses what Exchange would; the work is done by
# [ExchangeSim.Cmdlets]::Invoke, which also journals every call.

function Get-ExchangeServer {
    [CmdletBinding(DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(ParameterSetName = 'Identity', Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.ServerIdParameter] $Identity,
        [Parameter(ParameterSetName = 'Identity')]
        [ValidateNotNullOrEmpty()]
        [string] $Domain,
        [string] $DomainController,
        [switch] $Status
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Get-ServerComponentState {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.ServerIdParameter] $Identity,
        [string] $Component,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Set-ServerComponentState {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'Medium')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.ServerIdParameter] $Identity,
        [Parameter(Mandatory = $true)]
        [string] $Component,
        [Parameter(Mandatory = $true)]
        [ExchangeSim.ServerComponentRequester] $Requester,
        [Parameter(Mandatory = $true)]
        [ExchangeSim.ServiceState] $State,
        [string] $DomainController,
        [switch] $LocalOnly,
        [switch] $RemoteOnly,
        [int] $TimeoutInSeconds
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Get-MailboxDatabase {
    [CmdletBinding(DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(ParameterSetName = 'Identity', Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.DatabaseIdParameter] $Identity,
        [Parameter(ParameterSetName = 'Server', Mandatory = $true)]
        [ExchangeSim.ServerIdParameter] $Server,
        [switch] $Status,
        [string] $DomainController,
        [switch] $DumpsterStatistics,
        [switch] $IncludeCorrupted,
        [switch] $IncludePreExchange2010,
        [switch] $IncludePreExchange2013
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Mount-Database {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'Medium')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.DatabaseIdParameter] $Identity,
        [switch] $AcceptDataLoss,
        [switch] $Force,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Dismount-Database {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'High')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.DatabaseIdParameter] $Identity,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Set-MailboxDatabase {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'Medium')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.DatabaseIdParameter] $Identity,
        [bool] $CircularLoggingEnabled,
        [bool] $MountAtStartup,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Get-Mailbox {
    [CmdletBinding(DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(ParameterSetName = 'Identity', Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MailboxIdParameter] $Identity,
        [Parameter(ParameterSetName = 'Database')]
        [ExchangeSim.DatabaseIdParameter] $Database,
        [Parameter(ParameterSetName = 'Server')]
        [ExchangeSim.ServerIdParameter] $Server,
        [ExchangeSim.OrganizationalUnitIdParameter] $OrganizationalUnit,
        [ExchangeSim.UnlimitedCount] $ResultSize,
        [switch] $Archive,
        [string] $DomainController,
        [switch] $IgnoreDefaultScope,
        [switch] $ReadFromDomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Get-MailboxStatistics {
    [CmdletBinding(DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(ParameterSetName = 'Identity', Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MailboxIdParameter] $Identity,
        [Parameter(ParameterSetName = 'Database', Mandatory = $true, ValueFromPipeline = $true)]
        [ExchangeSim.DatabaseIdParameter] $Database,
        [Parameter(ParameterSetName = 'Server', Mandatory = $true, ValueFromPipelineByPropertyName = $true)]
        [ExchangeSim.ServerIdParameter] $Server,
        [Parameter(ParameterSetName = 'Identity')]
        [switch] $Archive,
        [switch] $IncludeMoveHistory,
        [switch] $IncludeMoveReport,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Get-MailboxPermission {
    [CmdletBinding(DefaultParameterSetName = 'AccessRights')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MailboxIdParameter] $Identity,
        [Parameter(ParameterSetName = 'AccessRights')]
        [ExchangeSim.SecurityPrincipalIdParameter] $User,
        [Parameter(ParameterSetName = 'Owner')]
        [switch] $Owner,
        [ExchangeSim.UnlimitedCount] $ResultSize,
        [string] $DomainController,
        [switch] $ReadFromDomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Remove-MailboxPermission {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'High', DefaultParameterSetName = 'AccessRights')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MailboxIdParameter] $Identity,
        [Parameter(ParameterSetName = 'AccessRights', Mandatory = $true)]
        [ExchangeSim.SecurityPrincipalIdParameter] $User,
        [Parameter(ParameterSetName = 'AccessRights', Mandatory = $true)]
        [ExchangeSim.MailboxRights[]] $AccessRights,
        [Parameter(ParameterSetName = 'AccessRights')]
        [ExchangeSim.InheritanceType] $InheritanceType,
        [Parameter(ParameterSetName = 'AccessRights')]
        [switch] $Deny,
        [switch] $BypassMasterAccountSid,
        [switch] $IgnoreDefaultScope,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Remove-Mailbox {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'High', DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MailboxIdParameter] $Identity,
        [Parameter(ParameterSetName = 'Identity')]
        [bool] $Permanent,
        [switch] $IgnoreDefaultScope,
        [switch] $IgnoreLegalHold,
        [switch] $Force,
        [switch] $RemoveArbitrationMailboxWithOABsAllowed,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Remove-StoreMailbox {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'High')]
    param(
        [Parameter(Mandatory = $true)]
        [ExchangeSim.DatabaseIdParameter] $Database,
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.StoreMailboxIdParameter] $Identity,
        [Parameter(Mandatory = $true)]
        [ExchangeSim.StoreMailboxState] $MailboxState,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function New-MailboxExportRequest {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'Medium')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MailboxIdParameter] $Mailbox,
        [Parameter(Mandatory = $true)]
        [ValidateNotNullOrEmpty()]
        [string] $FilePath,
        [switch] $IsArchive,
        [string] $Name,
        [ExchangeSim.UnlimitedInt] $BadItemLimit,
        [switch] $AcceptLargeDataLoss,
        [string] $BatchName,
        [string] $SourceRootFolder,
        [string] $TargetRootFolder,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Get-MailboxExportRequest {
    [CmdletBinding(DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(ParameterSetName = 'Identity', Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MailboxExportRequestIdParameter] $Identity,
        [Parameter(ParameterSetName = 'MailboxFiltering')]
        [ExchangeSim.MailboxIdParameter] $Mailbox,
        [Parameter(ParameterSetName = 'MailboxFiltering')]
        [string] $BatchName,
        [Parameter(ParameterSetName = 'MailboxFiltering')]
        [string] $Name,
        [Parameter(ParameterSetName = 'MailboxFiltering')]
        [ValidateSet('None', 'Queued', 'InProgress', 'AutoSuspended', 'CompletionInProgress', 'Completed', 'CompletedWithWarning', 'Suspended', 'Failed')]
        [string] $Status,
        [ExchangeSim.UnlimitedCount] $ResultSize,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Get-MailboxExportRequestStatistics {
    [CmdletBinding(DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(ParameterSetName = 'Identity', Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MailboxExportRequestIdParameter] $Identity,
        [switch] $IncludeReport,
        [switch] $Diagnostic,
        [string] $DiagnosticArgument,
        [switch] $ReportOnly,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Suspend-MailboxExportRequest {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'Medium')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MailboxExportRequestIdParameter] $Identity,
        [string] $SuspendComment,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Resume-MailboxExportRequest {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'Medium')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MailboxExportRequestIdParameter] $Identity,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Set-MailboxExportRequest {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'Medium')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MailboxExportRequestIdParameter] $Identity,
        [switch] $AcceptLargeDataLoss,
        [ExchangeSim.UnlimitedInt] $BadItemLimit,
        [ExchangeSim.UnlimitedInt] $LargeItemLimit,
        [string] $BatchName,
        [string] $Priority,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Suspend-MoveRequest {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'Medium')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MoveRequestIdParameter] $Identity,
        [string] $SuspendComment,
        [ExchangeSim.MailboxIdParameter] $ProxyToMailbox,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Resume-MoveRequest {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'Medium')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MoveRequestIdParameter] $Identity,
        [switch] $SuspendWhenReadyToComplete,
        [ExchangeSim.MailboxIdParameter] $ProxyToMailbox,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Set-MoveRequest {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'Medium')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MoveRequestIdParameter] $Identity,
        [switch] $AcceptLargeDataLoss,
        [ExchangeSim.UnlimitedInt] $BadItemLimit,
        [ExchangeSim.UnlimitedInt] $LargeItemLimit,
        [string] $BatchName,
        [bool] $SuspendWhenReadyToComplete,
        [datetime] $CompleteAfter,
        [datetime] $StartAfter,
        [string] $Priority,
        [ExchangeSim.MailboxIdParameter] $ProxyToMailbox,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Get-MoveRequest {
    [CmdletBinding(DefaultParameterSetName = 'Filtering')]
    param(
        [Parameter(ParameterSetName = 'Identity', Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MoveRequestIdParameter] $Identity,
        [Parameter(ParameterSetName = 'Filtering')]
        [string] $MoveStatus,
        [Parameter(ParameterSetName = 'Filtering')]
        [ExchangeSim.DatabaseIdParameter] $SourceDatabase,
        [Parameter(ParameterSetName = 'Filtering')]
        [ExchangeSim.DatabaseIdParameter] $TargetDatabase,
        [Parameter(ParameterSetName = 'Filtering')]
        [string] $BatchName,
        [ExchangeSim.UnlimitedCount] $ResultSize,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Get-MoveRequestStatistics {
    [CmdletBinding(DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(ParameterSetName = 'Identity', Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MoveRequestIdParameter] $Identity,
        [switch] $IncludeReport,
        [switch] $Diagnostic,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function New-MoveRequest {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'Medium', DefaultParameterSetName = 'MigrationLocal')]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MailboxIdParameter] $Identity,
        [ExchangeSim.DatabaseIdParameter] $TargetDatabase,
        [ExchangeSim.DatabaseIdParameter] $ArchiveTargetDatabase,
        [switch] $PrimaryOnly,
        [switch] $ArchiveOnly,
        [ExchangeSim.UnlimitedInt] $BadItemLimit,
        [ExchangeSim.UnlimitedInt] $LargeItemLimit,
        [switch] $AcceptLargeDataLoss,
        [string] $BatchName,
        [switch] $Suspend,
        [switch] $SuspendWhenReadyToComplete,
        [string] $Priority,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Remove-MoveRequest {
    [CmdletBinding(SupportsShouldProcess = $true, ConfirmImpact = 'High', DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(ParameterSetName = 'Identity', Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.MoveRequestIdParameter] $Identity,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}

function Get-OrganizationalUnit {
    [CmdletBinding(DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(ParameterSetName = 'Identity', Position = 0, ValueFromPipeline = $true)]
        [ExchangeSim.OrganizationalUnitIdParameter] $Identity,
        [Parameter(ParameterSetName = 'Identity')]
        [switch] $SingleNodeOnly,
        [Parameter(ParameterSetName = 'Search')]
        [string] $SearchText,
        [switch] $IncludeContainers,
        [ExchangeSim.UnlimitedCount] $ResultSize,
        [string] $DomainController
    )
    process { $simError = [ExchangeSim.Cmdlets]::Invoke($PSCmdlet, $PSBoundParameters); if ($simError) { throw $simError } }
}
