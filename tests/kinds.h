// The table-driven kinds, as the documentation lists them: one row per slot,
// nullptr for a slot without a name.
#pragma once

#include "qvjson.h"

#include <ostream>
#include <string>
#include <vector>

namespace qvtest {

struct Kind {
    const char *name;
    json_t *(*forward)(int);
    int (*reverse)(const json_t *);
    std::vector<const char *> slots;
    int fallback;
};

// Names a kind in test output.
inline void PrintTo(const Kind &kind, std::ostream *out)
{
    *out << kind.name;
}

inline const std::vector<Kind> &plain_kinds()
{
    static const std::vector<Kind> kinds = {
        {"policy_type", json_policy_type, json_policy_type_value,
         {"Standard", "Proxy", "Non-Standard", "Apollo-wbak", "Oracle", "Any", "Informix-On-BAR",
          "Sybase", "MS-SharePoint", "MS-Windows-NT", "NetWare", "DataTools-SQL-BackTrack",
          "Auspex-FastBackup", "MS-Windows", "OS/2", "MS-SQL-Server", "MS-Exchange-Server", "SAP",
          "DB2", "NDMP", "Tarnwick", "Split-Mirror", "AFS", "DFS", "DataStore", "Lotus-Notes",
          "Teradata", "OpenVMS", "MPE/iX", "Tarnwick-Windows", "Vault", "TK-MS-SQL-Server",
          "TK-MS-Exchange-Server", "Macintosh", "Disk Staging", "QVS-Catalog", "Generic",
          "CMS-Database", "Lumastor-Export", "Tessaroon", "VMware", "Hyper-V", "QVS-SearchServer",
          "Unknown Class Type", nullptr},
         -1},
        {"schedule_type", json_schedule_type, json_schedule_type_value,
         {"Full Backup", "Differential Incremental Backup", "User Backup", "User Archive",
          "Cumulative Incremental Backup", "Transaction Log Backup", "UNUSED3", "UNUSED2",
          "UNUSED1", "ANY", "SCHED", "USER", "NOT_ARCHIVE"},
         -1},
        {"job_type", json_job_type, json_job_type_value,
         {"Backup", "Archive", "Restore", "Verify", "Duplicate", "Import", "DBBackup", "Vault",
          "Label", "Erase", "Tpreq", "Tpclean", "Tpformat", "Vmphysinv", "Dqts", "DBRecover",
          "MContents", "Imagedelete", "Patchwave", "Generic", "Replicate", "ReplicaImport",
          "SnapDupe", "SnapReplicate", "SnapImport", "AppStateCapture", "Indexing",
          "IndexCleanup", "Snapshot", "SnapIndex", "ActivateInstantRecovery",
          "DeactivateInstantRecovery", "ReactivateInstantRecovery", "StopInstantRecovery",
          "InstantRecovery"},
         -1},
        {"job_subtype", json_job_subtype, json_job_subtype_value,
         {"BackupImmediate", "BackupScheduled", "Userbackup", "EraseQuick", "EraseLong",
          "DBBackupStaging", "DBBackupCold"},
         -1},
        {"job_datamovement", json_job_datamovement, json_job_datamovement_value,
         {"Standard", "InstantRecoveryDisk", "InstantRecoveryDiskAndTape", "Synthetic",
          "DiskStaging", "Snapshot"},
         -1},
        {"job_transport", json_job_transport, json_job_transport_value, {"LAN", "Fibre"}, -1},
        {"host_type", json_host_type, json_host_type_value,
         {"UnknownValue 0", "Sun4", "Solaris", "HP-UX 700", "HP-UX", "AIX", "SGI", "CD4000",
          "Tru64", "Sequent", "Pyramid", "Windows", "NCR", "Olivetti", "DGUX", "Netware", "Linux"},
         -1},
        {"machine_type", json_machine_type, json_machine_type_value,
         {"UnknownValue 0", "Media", "NDMP", "Master", "API", "Cluster", "EMMServer", "AppCluster",
          "Client", "DiskArray", "VirtualMachine", "RemoteMaster", "ReplicationHost",
          "ForeignMedia", "IndexServer"},
         -1},
    };
    return kinds;
}

inline std::string unknown_form(int code)
{
    return "UnknownValue " + std::to_string(code);
}

}  // namespace qvtest
