// The table-driven kinds, as the documentation lists them: one row per slot,
// nullptr for a slot without a name.
#pragma once

#include "qvjson.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace qvtest {

// Holds the test suite's own tables of code names and a deliberately simple model of the
// conversions, so that a converter's answer can be compared with an independently computed one.
// Each row pairs a kind's two library functions with its names, its reserved codes and its
// fallback. forward_text goes from code to text and model_reverse from text to code; both look at
// the reserved names before the slots, and unknown_form supplies the spelling that the reverse
// side parses back. The tables are built on first use and afterwards only read.
struct Reserved {
    int code;
    const char *name;
};

// The slot index is the code itself, so inserting or removing a slot renumbers each name after it.
// In policy_type the final nullptr is slot 44, for which forward_text gives "UnknownValue 44", the
// same form a code past the end gets.
struct Kind {
    const char *name;
    json_t *(*forward)(int);
    int (*reverse)(const json_t *);
    std::vector<const char *> slots;
    // The reverse result for null or unmatched text. It may equal a real code: in retry_reason it
    // is 0, which is also the code of "Unknown", so the result alone doesn't tell the two apart.
    int fallback;
    // The default lets the rows of plain_kinds stop after the fallback.
    std::vector<Reserved> reserved = {};
};

// Names a kind in test output.
inline void PrintTo(const Kind &kind, std::ostream *out)
{
    *out << kind.name;
}

// These rows have no reserved codes, so a name's code is just its position, and negative codes
// take the unknown-value form.
inline const std::vector<Kind> &plain_kinds()
{
    // A static local is built once, on the first call, so the table is ready even for a caller
    // that runs during static initialization, and the returned reference stays valid between
    // calls.
    static const std::vector<Kind> kinds = {
        {"policy_type",
         json_policy_type,
         json_policy_type_value,
         {"Standard",
          "Proxy",
          "Non-Standard",
          "Apollo-wbak",
          "Oracle",
          "Any",
          "Informix-On-BAR",
          "Sybase",
          "MS-SharePoint",
          "MS-Windows-NT",
          "NetWare",
          "DataTools-SQL-BackTrack",
          "Auspex-FastBackup",
          "MS-Windows",
          "OS/2",
          "MS-SQL-Server",
          "MS-Exchange-Server",
          "SAP",
          "DB2",
          "NDMP",
          "Tarnwick",
          "Split-Mirror",
          "AFS",
          "DFS",
          "DataStore",
          "Lotus-Notes",
          "Teradata",
          "OpenVMS",
          "MPE/iX",
          "Tarnwick-Windows",
          "Vault",
          "TK-MS-SQL-Server",
          "TK-MS-Exchange-Server",
          "Macintosh",
          "Disk Staging",
          "QVS-Catalog",
          "Generic",
          "CMS-Database",
          "Lumastor-Export",
          "Tessaroon",
          "VMware",
          "Hyper-V",
          "QVS-SearchServer",
          "Unknown Class Type",
          nullptr},
         -1},
        {"schedule_type",
         json_schedule_type,
         json_schedule_type_value,
         {"Full Backup", "Differential Incremental Backup", "User Backup", "User Archive",
          "Cumulative Incremental Backup", "Transaction Log Backup", "UNUSED3", "UNUSED2",
          "UNUSED1", "ANY", "SCHED", "USER", "NOT_ARCHIVE"},
         -1},
        {"job_type",
         json_job_type,
         json_job_type_value,
         {"Backup",
          "Archive",
          "Restore",
          "Verify",
          "Duplicate",
          "Import",
          "DBBackup",
          "Vault",
          "Label",
          "Erase",
          "Tpreq",
          "Tpclean",
          "Tpformat",
          "Vmphysinv",
          "Dqts",
          "DBRecover",
          "MContents",
          "Imagedelete",
          "Patchwave",
          "Generic",
          "Replicate",
          "ReplicaImport",
          "SnapDupe",
          "SnapReplicate",
          "SnapImport",
          "AppStateCapture",
          "Indexing",
          "IndexCleanup",
          "Snapshot",
          "SnapIndex",
          "ActivateInstantRecovery",
          "DeactivateInstantRecovery",
          "ReactivateInstantRecovery",
          "StopInstantRecovery",
          "InstantRecovery"},
         -1},
        {"job_subtype",
         json_job_subtype,
         json_job_subtype_value,
         {"BackupImmediate", "BackupScheduled", "Userbackup", "EraseQuick", "EraseLong",
          "DBBackupStaging", "DBBackupCold"},
         -1},
        {"job_datamovement",
         json_job_datamovement,
         json_job_datamovement_value,
         {"Standard", "InstantRecoveryDisk", "InstantRecoveryDiskAndTape", "Synthetic",
          "DiskStaging", "Snapshot"},
         -1},
        {"job_transport", json_job_transport, json_job_transport_value, {"LAN", "Fibre"}, -1},
        {"host_type",
         json_host_type,
         json_host_type_value,
         {"UnknownValue 0", "Sun4", "Solaris", "HP-UX 700", "HP-UX", "AIX", "SGI", "CD4000",
          "Tru64", "Sequent", "Pyramid", "Windows", "NCR", "Olivetti", "DGUX", "Netware", "Linux"},
         -1},
        {"machine_type",
         json_machine_type,
         json_machine_type_value,
         {"UnknownValue 0", "Media", "NDMP", "Master", "API", "Cluster", "EMMServer", "AppCluster",
          "Client", "DiskArray", "VirtualMachine", "RemoteMaster", "ReplicationHost",
          "ForeignMedia", "IndexServer"},
         -1},
    };
    return kinds;
}

// Reserved codes are mostly negative, where no slot index can reach. The exception is 0 in
// retry_reason: slot 0 holds an empty name to keep the later positions right, and the reserved
// entry "Unknown" takes precedence over it.
inline const std::vector<Kind> &reserved_kinds()
{
    static const std::vector<Kind> kinds = {
        {"job_state",
         json_job_state,
         json_job_state_value,
         {"Queued", "Active", "Requeued", "Done", "Suspended", "Incomplete"},
         -1,
         {{-4, "Deleted"}, {-3, "New"}, {-2, "JobID"}, {-1, "Undefined"}}},
        {"job_operation",
         json_job_operation,
         json_job_operation_value,
         {"MOUNTING",
          "POSITIONING",
          "CONNECTING",
          "WRITING",
          "CHOOSING_IMAGES",
          "DUPLICATING_IMAGES",
          "CHOOSING_MEDIA",
          "CATALOG_BACKUP",
          "EJECT_AND_REPORT",
          "DONE",
          "READING",
          "DUPLICATE",
          "IMPORT",
          "VERIFY",
          "RESTORE",
          "BACKUPDB",
          "VAULT",
          "LABEL",
          "ERASE",
          "QUERY_DATABASE",
          "PROCESS_EXTENTS",
          "ORGANIZE_READERS",
          "CREATE_SNAPSHOT",
          "DELETE_SNAPSHOT",
          "RECOVERDB",
          "MEDIA_CONTENTS",
          "REQUEST_JOB_RESOURCES",
          "ParentJob",
          "INDEXING",
          "DUPLICATE_TO_REMOTE_MASTER",
          "RUNNING"},
         -1,
         {{-2, "ENDED"}, {-1, "UNDEFINED"}}},
        {"retry_reason",
         json_retry_reason,
         json_retry_reason_value,
         {"",
          "MEDIA IS IN USE",
          "DRIVES ARE IN USE",
          "TAPE MEDIA SERVER IS NOT ACTIVE",
          "ROBOTIC LIBRARY IS DOWN ON SERVER",
          "MAXIMUM JOB COUNT HAS BEEN REACHED FOR THE STORAGE UNIT",
          "WAITING FOR MEDIA REQUEST DELAY TO EXPIRE",
          "LOCAL DRIVES ARE DOWN",
          "MEDIA IS IN A DRIVE THAT IS IN USE BY QUORVASET",
          "PHYSICAL DRIVES ARE NOT AVAILABLE FOR USE",
          "CLEANING MEDIA IS NOT AVAILABLE FOR USE",
          "DRIVE SCAN HOST IS NOT ACTIVE",
          "DISK MEDIA SERVER IS NOT ACTIVE",
          "MEDIA SERVER IS CURRENTLY NOT CONNECTED TO MASTER SERVER",
          "MEDIA SERVER IS NOT AN ACTIVE NODE OF A CLUSTER",
          "STORAGE UNIT CONCURRENT JOBS THROTTLED",
          "JOB HISTORY INDICATES THAT DRIVES ARE IN USE",
          "DISK VOLUME IS TEMPORARILY UNAVAILABLE",
          "MAXIMUM NUMBER OF CONCURRENT DISK VOLUME READERS HAS BEEN REACHED",
          "DISK POOL IS UNAVAILABLE",
          "FT PIPES ARE IN USE",
          "DISK VOLUME IS UNMOUNTING",
          "DISK VOLUME IS IN USE",
          "MAXIMUM PARTIALLY FULL VOLUMES HAS BEEN REACHED",
          "LIMIT HAS BEEN REACHED FOR LOGICAL RESOURCE",
          "DRIVES ARE IN USE IN STORAGE UNIT",
          "WAITING FOR SHARED TAPE DRIVE SCAN TO STOP",
          "WAITING FOR MOUNT OF DISK VOLUME",
          "MOUNT POINT FOR TAPE ALREADY EXISTS",
          "PENDING ACTION",
          "MAXIMUM I/O STREAM COUNT HAS BEEN REACHED FOR THE DISK VOLUME"},
         0,
         {{-1, "Clear"}, {0, "Unknown"}}},
    };
    return kinds;
}

// Every table-driven kind, plain and reserved.
inline const std::vector<Kind> &all_kinds()
{
    // Going through the two functions, rather than sharing their objects, makes sure both tables
    // exist before they are copied. The plain kinds come first, in their own order, then the
    // reserved ones.
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> all = plain_kinds();
        // Both iterators come from the same static vector, since reserved_kinds returns a
        // reference; a return by value would give iterators into two different temporaries.
        all.insert(all.end(), reserved_kinds().begin(), reserved_kinds().end());
        return all;
    }();
    return kinds;
}

// A negative code keeps its sign, as in "UnknownValue -7", and model_reverse reads that back as
// -7.
inline std::string unknown_form(int code)
{
    return "UnknownValue " + std::to_string(code);
}

// The text a kind's forward converter gives for code: its reserved name, its
// non-empty slot, or the unknown-value form.
inline std::string forward_text(const Kind &kind, int code)
{
    // Reserved entries must win over slots: code 0 of retry_reason gives "Unknown" here, before
    // its empty slot is looked at.
    for (const Reserved &entry : kind.reserved) {
        if (entry.code == code)
            return entry.name;
    }
    // The order of the tests matters. The sign is checked before the cast, which would turn a
    // negative code into a huge index, the bound before the slot is read, and nullptr before its
    // first character.
    if (code >= 0 && static_cast<std::size_t>(code) < kind.slots.size() &&
        kind.slots[static_cast<std::size_t>(code)] != nullptr &&
        kind.slots[static_cast<std::size_t>(code)][0] != '\0')
        return kind.slots[static_cast<std::size_t>(code)];
    return unknown_form(code);
}

// What a kind's reverse converter gives for text, by brute force: a reserved
// name, then a whole unknown-value form (strtol over the rest, low 32 bits),
// then the first equal slot, then the fallback.
inline int model_reverse(const Kind &kind, const char *text)
{
    // Null has to be answered first, because strcmp and strncmp need real strings.
    if (text == nullptr)
        return kind.fallback;
    for (const Reserved &entry : kind.reserved) {
        if (std::strcmp(text, entry.name) == 0)
            return entry.code;
    }
    // 13 is the length of the prefix with its trailing space. The comparison stops at a NUL, so a
    // shorter text is not read past its end.
    if (std::strncmp(text, "UnknownValue ", 13) == 0) {
        char *end = nullptr;
        // strtol also takes leading blanks and a sign, so "UnknownValue +5" gives 5. A number too
        // large for long is clamped to LONG_MAX rather than refused.
        const long number = std::strtol(text + 13, &end, 10);
        // Only a number that runs to the end of the text counts; "UnknownValue 12x" stops at the x
        // and goes on to the slots. With nothing after the prefix, end is already at the NUL and
        // the result is 0. Keeping the low 32 bits turns 4294967295 into -1 and, where long has 64
        // bits, 4294967297 into 1.
        if (*end == '\0')
            return static_cast<int>(static_cast<std::uint32_t>(number));
    }
    // An empty slot is compared like the others, so empty text matches slot 0 of retry_reason,
    // while nullptr slots are passed over.
    for (std::size_t i = 0; i < kind.slots.size(); ++i) {
        if (kind.slots[i] != nullptr && std::strcmp(text, kind.slots[i]) == 0)
            return static_cast<int>(i);
    }
    return kind.fallback;
}

}  // namespace qvtest
