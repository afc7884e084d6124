// The suite's coded values and times as jansson JSON strings.
//
// Table-driven converters share two routines: search_string_table turns a
// code into its name or, where the table has none, into the unknown-value
// form "UnknownValue <code>"; reverse_search_string_table turns a JSON value
// back into a code.  Every text is built in a stack buffer and copied by
// jansson, so nothing here allocates, keeps state or locks.
#include "qvjson.h"

#include "qvbase.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr std::size_t text_size = 1024;

constexpr char unknown_prefix[] = "UnknownValue ";
constexpr std::size_t unknown_prefix_length = sizeof unknown_prefix - 1;
static_assert(unknown_prefix_length == 13);

/* ---- Conversion core --------------------------------------------------- */

// A name for code where the table has a non-empty one, otherwise the
// unknown-value form of the code.
json_t *search_string_table(int code, const char *const *table, std::size_t count)
{
    char buffer[text_size];
    if (code >= 0 && static_cast<std::size_t>(code) < count && table[code] != nullptr &&
        table[code][0] != '\0') {
        K_strlcpy(buffer, table[code], sizeof buffer);
    } else {
        K_snprintf(buffer, sizeof buffer, "UnknownValue %d", code);
    }
    return json_string(buffer);
}

// The code of a JSON string: the number of a complete unknown-value form
// first, then the index of the first slot equal to the text; fallback for
// anything else.  An empty slot matches the empty text here, although
// search_string_table never writes it.
int reverse_search_string_table(const json_t *json, const char *const *table, std::size_t count,
                                int fallback)
{
    const char *const text = json_string_value(json);
    if (text == nullptr)
        return fallback;

    if (std::strncmp(text, unknown_prefix, unknown_prefix_length) == 0) {
        char *end = nullptr;
        const long number = std::strtol(text + unknown_prefix_length, &end, 10);
        // The whole rest must be the number; a number out of range for long
        // arrives clamped, and only its low 32 bits are kept.
        if (*end == '\0')
            return static_cast<int>(static_cast<std::uint32_t>(number));
        // Anything after the number makes the text an ordinary name.
    }

    for (std::size_t i = 0; i < count; ++i) {
        if (table[i] != nullptr && std::strcmp(text, table[i]) == 0)
            return static_cast<int>(i);
    }
    return fallback;
}

// A code that a kind reserves outside its name table, with its fixed name.
struct Reserved {
    int code;
    const char *name;
};

// The reserved name of code, or else what search_string_table gives.
template <std::size_t reserved_count>
json_t *search_reserved_then_table(int code, const Reserved (&reserved)[reserved_count],
                                   const char *const *table, std::size_t count)
{
    for (const Reserved &entry : reserved) {
        if (entry.code == code)
            return json_string(entry.name);
    }
    return search_string_table(code, table, count);
}

// The code of a reserved name, tested in order, or else what
// reverse_search_string_table gives; fallback for a value that is no string.
template <std::size_t reserved_count>
int reverse_reserved_then_table(const json_t *json, const Reserved (&reserved)[reserved_count],
                                const char *const *table, std::size_t count, int fallback)
{
    const char *const text = json_string_value(json);
    if (text == nullptr)
        return fallback;
    for (const Reserved &entry : reserved) {
        if (std::strcmp(text, entry.name) == 0)
            return entry.code;
    }
    return reverse_search_string_table(json, table, count, fallback);
}

}  // namespace

/* ---- Plain enumerations ------------------------------------------------ */

// Policy (class) types, indexed by code; also exported as data.
const char *const qvjson_CTScstra[] = {
    "Standard",                 // 0
    "Proxy",                    // 1
    "Non-Standard",             // 2
    "Apollo-wbak",              // 3
    "Oracle",                   // 4
    "Any",                      // 5
    "Informix-On-BAR",          // 6
    "Sybase",                   // 7
    "MS-SharePoint",            // 8
    "MS-Windows-NT",            // 9
    "NetWare",                  // 10
    "DataTools-SQL-BackTrack",  // 11
    "Auspex-FastBackup",        // 12
    "MS-Windows",               // 13
    "OS/2",                     // 14
    "MS-SQL-Server",            // 15
    "MS-Exchange-Server",       // 16
    "SAP",                      // 17
    "DB2",                      // 18
    "NDMP",                     // 19
    "Tarnwick",                 // 20
    "Split-Mirror",             // 21
    "AFS",                      // 22
    "DFS",                      // 23
    "DataStore",                // 24
    "Lotus-Notes",              // 25
    "Teradata",                 // 26
    "OpenVMS",                  // 27
    "MPE/iX",                   // 28
    "Tarnwick-Windows",         // 29
    "Vault",                    // 30
    "TK-MS-SQL-Server",         // 31
    "TK-MS-Exchange-Server",    // 32
    "Macintosh",                // 33
    "Disk Staging",             // 34
    "QVS-Catalog",              // 35
    "Generic",                  // 36
    "CMS-Database",             // 37
    "Lumastor-Export",          // 38
    "Tessaroon",                // 39
    "VMware",                   // 40
    "Hyper-V",                  // 41
    "QVS-SearchServer",         // 42
    "Unknown Class Type",       // 43
    nullptr,                    // 44
};
static_assert(std::size(qvjson_CTScstra) == QVJSON_CTSCSTRA_COUNT);

namespace {

constexpr const char *schedule_type_table[] = {
    "Full Backup",                      // 0
    "Differential Incremental Backup",  // 1
    "User Backup",                      // 2
    "User Archive",                     // 3
    "Cumulative Incremental Backup",    // 4
    "Transaction Log Backup",           // 5
    "UNUSED3",                          // 6
    "UNUSED2",                          // 7
    "UNUSED1",                          // 8
    "ANY",                              // 9
    "SCHED",                            // 10
    "USER",                             // 11
    "NOT_ARCHIVE",                      // 12
};
static_assert(std::size(schedule_type_table) == 13);

constexpr const char *job_type_table[] = {
    "Backup",                     // 0
    "Archive",                    // 1
    "Restore",                    // 2
    "Verify",                     // 3
    "Duplicate",                  // 4
    "Import",                     // 5
    "DBBackup",                   // 6
    "Vault",                      // 7
    "Label",                      // 8
    "Erase",                      // 9
    "Tpreq",                      // 10
    "Tpclean",                    // 11
    "Tpformat",                   // 12
    "Vmphysinv",                  // 13
    "Dqts",                       // 14
    "DBRecover",                  // 15
    "MContents",                  // 16
    "Imagedelete",                // 17
    "Patchwave",                  // 18
    "Generic",                    // 19
    "Replicate",                  // 20
    "ReplicaImport",              // 21
    "SnapDupe",                   // 22
    "SnapReplicate",              // 23
    "SnapImport",                 // 24
    "AppStateCapture",            // 25
    "Indexing",                   // 26
    "IndexCleanup",               // 27
    "Snapshot",                   // 28
    "SnapIndex",                  // 29
    "ActivateInstantRecovery",    // 30
    "DeactivateInstantRecovery",  // 31
    "ReactivateInstantRecovery",  // 32
    "StopInstantRecovery",        // 33
    "InstantRecovery",            // 34
};
static_assert(std::size(job_type_table) == 35);

constexpr const char *job_subtype_table[] = {
    "BackupImmediate",  // 0
    "BackupScheduled",  // 1
    "Userbackup",       // 2
    "EraseQuick",       // 3
    "EraseLong",        // 4
    "DBBackupStaging",  // 5
    "DBBackupCold",     // 6
};
static_assert(std::size(job_subtype_table) == 7);

constexpr const char *job_datamovement_table[] = {
    "Standard",                    // 0
    "InstantRecoveryDisk",         // 1
    "InstantRecoveryDiskAndTape",  // 2
    "Synthetic",                   // 3
    "DiskStaging",                 // 4
    "Snapshot",                    // 5
};
static_assert(std::size(job_datamovement_table) == 6);

constexpr const char *job_transport_table[] = {
    "LAN",    // 0
    "Fibre",  // 1
};
static_assert(std::size(job_transport_table) == 2);

// Slot 0 is the unknown-value form of code 0 itself, so 0 still round-trips.
constexpr const char *host_type_table[] = {
    "UnknownValue 0",  // 0
    "Sun4",            // 1
    "Solaris",         // 2
    "HP-UX 700",       // 3
    "HP-UX",           // 4
    "AIX",             // 5
    "SGI",             // 6
    "CD4000",          // 7
    "Tru64",           // 8
    "Sequent",         // 9
    "Pyramid",         // 10
    "Windows",         // 11
    "NCR",             // 12
    "Olivetti",        // 13
    "DGUX",            // 14
    "Netware",         // 15
    "Linux",           // 16
};
static_assert(std::size(host_type_table) == 17);

constexpr const char *machine_type_table[] = {
    "UnknownValue 0",   // 0
    "Media",            // 1
    "NDMP",             // 2
    "Master",           // 3
    "API",              // 4
    "Cluster",          // 5
    "EMMServer",        // 6
    "AppCluster",       // 7
    "Client",           // 8
    "DiskArray",        // 9
    "VirtualMachine",   // 10
    "RemoteMaster",     // 11
    "ReplicationHost",  // 12
    "ForeignMedia",     // 13
    "IndexServer",      // 14
};
static_assert(std::size(machine_type_table) == 15);

}  // namespace

json_t *json_policy_type(int type)
{
    return search_string_table(type, qvjson_CTScstra, std::size(qvjson_CTScstra));
}
int json_policy_type_value(const json_t *json)
{
    return reverse_search_string_table(json, qvjson_CTScstra, std::size(qvjson_CTScstra), -1);
}

json_t *json_schedule_type(int type)
{
    return search_string_table(type, schedule_type_table, std::size(schedule_type_table));
}
int json_schedule_type_value(const json_t *json)
{
    return reverse_search_string_table(json, schedule_type_table, std::size(schedule_type_table),
                                       -1);
}

json_t *json_job_type(int type)
{
    return search_string_table(type, job_type_table, std::size(job_type_table));
}
int json_job_type_value(const json_t *json)
{
    return reverse_search_string_table(json, job_type_table, std::size(job_type_table), -1);
}

json_t *json_job_subtype(int subtype)
{
    return search_string_table(subtype, job_subtype_table, std::size(job_subtype_table));
}
int json_job_subtype_value(const json_t *json)
{
    return reverse_search_string_table(json, job_subtype_table, std::size(job_subtype_table), -1);
}

json_t *json_job_datamovement(int datamovement)
{
    return search_string_table(datamovement, job_datamovement_table,
                               std::size(job_datamovement_table));
}
int json_job_datamovement_value(const json_t *json)
{
    return reverse_search_string_table(json, job_datamovement_table,
                                       std::size(job_datamovement_table), -1);
}

json_t *json_job_transport(int transport)
{
    return search_string_table(transport, job_transport_table, std::size(job_transport_table));
}
int json_job_transport_value(const json_t *json)
{
    return reverse_search_string_table(json, job_transport_table, std::size(job_transport_table),
                                       -1);
}

json_t *json_host_type(int type)
{
    return search_string_table(type, host_type_table, std::size(host_type_table));
}
int json_host_type_value(const json_t *json)
{
    return reverse_search_string_table(json, host_type_table, std::size(host_type_table), -1);
}

json_t *json_machine_type(int type)
{
    return search_string_table(type, machine_type_table, std::size(machine_type_table));
}
int json_machine_type_value(const json_t *json)
{
    return reverse_search_string_table(json, machine_type_table, std::size(machine_type_table), -1);
}

/* ---- Enumerations with reserved codes ---------------------------------- */

namespace {

constexpr Reserved job_state_reserved[] = {
    {-4, "Deleted"},
    {-3, "New"},
    {-2, "JobID"},
    {-1, "Undefined"},
};

constexpr const char *job_state_table[] = {
    "Queued",      // 0
    "Active",      // 1
    "Requeued",    // 2
    "Done",        // 3
    "Suspended",   // 4
    "Incomplete",  // 5
};
static_assert(std::size(job_state_table) == 6);

constexpr Reserved job_operation_reserved[] = {
    {-2, "ENDED"},
    {-1, "UNDEFINED"},
};

constexpr const char *job_operation_table[] = {
    "MOUNTING",                    // 0
    "POSITIONING",                 // 1
    "CONNECTING",                  // 2
    "WRITING",                     // 3
    "CHOOSING_IMAGES",             // 4
    "DUPLICATING_IMAGES",          // 5
    "CHOOSING_MEDIA",              // 6
    "CATALOG_BACKUP",              // 7
    "EJECT_AND_REPORT",            // 8
    "DONE",                        // 9
    "READING",                     // 10
    "DUPLICATE",                   // 11
    "IMPORT",                      // 12
    "VERIFY",                      // 13
    "RESTORE",                     // 14
    "BACKUPDB",                    // 15
    "VAULT",                       // 16
    "LABEL",                       // 17
    "ERASE",                       // 18
    "QUERY_DATABASE",              // 19
    "PROCESS_EXTENTS",             // 20
    "ORGANIZE_READERS",            // 21
    "CREATE_SNAPSHOT",             // 22
    "DELETE_SNAPSHOT",             // 23
    "RECOVERDB",                   // 24
    "MEDIA_CONTENTS",              // 25
    "REQUEST_JOB_RESOURCES",       // 26
    "ParentJob",                   // 27
    "INDEXING",                    // 28
    "DUPLICATE_TO_REMOTE_MASTER",  // 29
    "RUNNING",                     // 30
};
static_assert(std::size(job_operation_table) == 31);

constexpr Reserved retry_reason_reserved[] = {
    {-1, "Clear"},
    {0, "Unknown"},
};

// Slot 0 is empty: code 0 is the reserved "Unknown", and an empty text reads
// back as 0, the same code.
constexpr const char *MDS_RETRY_REASON_STR[] = {
    "",                                                                   // 0
    "MEDIA IS IN USE",                                                    // 1
    "DRIVES ARE IN USE",                                                  // 2
    "TAPE MEDIA SERVER IS NOT ACTIVE",                                    // 3
    "ROBOTIC LIBRARY IS DOWN ON SERVER",                                  // 4
    "MAXIMUM JOB COUNT HAS BEEN REACHED FOR THE STORAGE UNIT",            // 5
    "WAITING FOR MEDIA REQUEST DELAY TO EXPIRE",                          // 6
    "LOCAL DRIVES ARE DOWN",                                              // 7
    "MEDIA IS IN A DRIVE THAT IS IN USE BY QUORVASET",                    // 8
    "PHYSICAL DRIVES ARE NOT AVAILABLE FOR USE",                          // 9
    "CLEANING MEDIA IS NOT AVAILABLE FOR USE",                            // 10
    "DRIVE SCAN HOST IS NOT ACTIVE",                                      // 11
    "DISK MEDIA SERVER IS NOT ACTIVE",                                    // 12
    "MEDIA SERVER IS CURRENTLY NOT CONNECTED TO MASTER SERVER",           // 13
    "MEDIA SERVER IS NOT AN ACTIVE NODE OF A CLUSTER",                    // 14
    "STORAGE UNIT CONCURRENT JOBS THROTTLED",                             // 15
    "JOB HISTORY INDICATES THAT DRIVES ARE IN USE",                       // 16
    "DISK VOLUME IS TEMPORARILY UNAVAILABLE",                             // 17
    "MAXIMUM NUMBER OF CONCURRENT DISK VOLUME READERS HAS BEEN REACHED",  // 18
    "DISK POOL IS UNAVAILABLE",                                           // 19
    "FT PIPES ARE IN USE",                                                // 20
    "DISK VOLUME IS UNMOUNTING",                                          // 21
    "DISK VOLUME IS IN USE",                                              // 22
    "MAXIMUM PARTIALLY FULL VOLUMES HAS BEEN REACHED",                    // 23
    "LIMIT HAS BEEN REACHED FOR LOGICAL RESOURCE",                        // 24
    "DRIVES ARE IN USE IN STORAGE UNIT",                                  // 25
    "WAITING FOR SHARED TAPE DRIVE SCAN TO STOP",                         // 26
    "WAITING FOR MOUNT OF DISK VOLUME",                                   // 27
    "MOUNT POINT FOR TAPE ALREADY EXISTS",                                // 28
    "PENDING ACTION",                                                     // 29
    "MAXIMUM I/O STREAM COUNT HAS BEEN REACHED FOR THE DISK VOLUME",      // 30
};
static_assert(std::size(MDS_RETRY_REASON_STR) == 31);

}  // namespace

json_t *json_job_state(int state)
{
    return search_reserved_then_table(state, job_state_reserved, job_state_table,
                                      std::size(job_state_table));
}
int json_job_state_value(const json_t *json)
{
    return reverse_reserved_then_table(json, job_state_reserved, job_state_table,
                                       std::size(job_state_table), -1);
}

json_t *json_job_operation(int operation)
{
    return search_reserved_then_table(operation, job_operation_reserved, job_operation_table,
                                      std::size(job_operation_table));
}
int json_job_operation_value(const json_t *json)
{
    return reverse_reserved_then_table(json, job_operation_reserved, job_operation_table,
                                       std::size(job_operation_table), -1);
}

json_t *json_retry_reason(int reason)
{
    return search_reserved_then_table(reason, retry_reason_reserved, MDS_RETRY_REASON_STR,
                                      std::size(MDS_RETRY_REASON_STR));
}
int json_retry_reason_value(const json_t *json)
{
    return reverse_reserved_then_table(json, retry_reason_reserved, MDS_RETRY_REASON_STR,
                                       std::size(MDS_RETRY_REASON_STR), 0);
}

/* ---- Status codes ------------------------------------------------------ */

json_t *json_ec_status(int status)
{
    char buffer[text_size];
    K_strlcpy(buffer, getECmsg(status), sizeof buffer);
    // Only the exact marker text means "no message"; the test is made on the
    // copy, so a message that is merely longer passes through cut.
    if (std::strcmp(buffer, "invalid error number") == 0)
        K_snprintf(buffer, sizeof buffer, "UnknownValue %d", status);
    return json_string(buffer);
}

/* ---- Exported name arrays ---------------------------------------------- */

// The active class types: a list of names, not indexed by code.
const char *const qvjson_CTScstractive[] = {
    "Standard",                 // 0
    "Apollo-wbak",              // 1
    "Oracle",                   // 2
    "Informix-On-BAR",          // 3
    "Sybase",                   // 4
    "NetWare",                  // 5
    "DataTools-SQL-BackTrack",  // 6
    "Auspex-FastBackup",        // 7
    "MS-Windows",               // 8
    "OS/2",                     // 9
    "MS-SQL-Server",            // 10
    "MS-Exchange-Server",       // 11
    "SAP",                      // 12
    "DB2",                      // 13
    "NDMP",                     // 14
    "Teradata",                 // 15
    "Tarnwick",                 // 16
    "Split-Mirror",             // 17
    "AFS",                      // 18
    "DataStore",                // 19
    "MS-SharePoint",            // 20
    "Tarnwick-Windows",         // 21
    "Vault",                    // 22
    "QVS-Catalog",              // 23
    "Tessaroon",                // 24
    "VMware",                   // 25
    "Hyper-V",                  // 26
    "QVS-SearchServer",         // 27
};
static_assert(std::size(qvjson_CTScstractive) == QVJSON_CTSCSTRACTIVE_COUNT);

// The kinds of a database backup selection.
const char *const SLTcstr[] = {
    "LEGACY",          // 0
    "WHOLE_DATABASE",  // 1
    "TABLESPACE",      // 2
    "DATAFILE",        // 3
    "FRA",             // 4
};
static_assert(std::size(SLTcstr) == QVJSON_SLTCSTR_COUNT);

// The kinds of entry in a client list.
const char *const CLTcstr[] = {
    "HOST",            // 0
    "INSTANCE",        // 1
    "INSTANCE_GROUP",  // 2
};
static_assert(std::size(CLTcstr) == QVJSON_CLTCSTR_COUNT);
/* ---- Times ------------------------------------------------------------- */

namespace {

constexpr long microseconds_per_second = 1000000;
constexpr std::size_t fraction_digits_max = 6;

// base to the power exponent, by repeated squaring.  The base is not
// squared past the exponent's last bit, where it could only overflow.
std::int64_t lpower(std::int64_t base, std::uint16_t exponent)
{
    std::int64_t result = 1;
    for (;;) {
        if ((exponent & 1U) != 0)
            result *= base;
        exponent = static_cast<std::uint16_t>(exponent >> 1U);
        if (exponent == 0)
            return result;
        base *= base;
    }
}

// White space as sscanf skips it in the C locale.
constexpr bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

struct Fraction {
    std::size_t length;  // characters taken, point included; 0 for none
    long microseconds;
};

// The fraction of a second at text, as sscanf's ".%ld%n" accepts it: the
// point, a run of white space, one optional sign and at least one digit.  A
// negative value is refused.  Every character after the point is a decimal
// position, the white space and the sign counting as zeros, so ". 5" and
// ".+5" are 0.05 s.  The microseconds are the first six positions of the
// whole text, exact for any length: what value * 1000000 / 10^positions
// gives without overflow.
Fraction scan_fraction(const char *text)
{
    const Fraction none = {0, 0};
    if (*text != '.')
        return none;
    const char *const first = text + 1;
    const char *end = first;
    while (is_space(*end))
        ++end;
    const bool negative = *end == '-';
    if (*end == '-' || *end == '+')
        ++end;
    const char *const digits = end;
    bool zero = true;
    for (; is_digit(*end); ++end)
        zero = zero && *end == '0';
    if (end == digits || (negative && !zero))
        return none;

    const std::size_t positions = static_cast<std::size_t>(end - first);
    long microseconds = 0;
    for (std::size_t i = 0; i < fraction_digits_max; ++i) {
        const char c = i < positions ? first[i] : '0';
        microseconds = microseconds * 10 + (is_digit(c) ? c - '0' : 0);
    }
    return {static_cast<std::size_t>(end - text), microseconds};
}

}  // namespace

json_t *json_timeval(const struct timeval *tv, size_t precision)
{
    if (tv == nullptr)
        return nullptr;
    struct tm fields = {};
    // The year is printed as an int: a year that does not fit is refused
    // with the times that cannot be broken down at all.
    if (K_gmtime(&tv->tv_sec, &fields) == nullptr || fields.tm_year > INT_MAX - 1900)
        return nullptr;

    char buffer[text_size];
    K_snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", fields.tm_year + 1900,
               fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);

    if (tv->tv_usec < 0 || tv->tv_usec >= microseconds_per_second)
        return nullptr;

    if (precision != 0) {
        const std::size_t digits =
            precision < fraction_digits_max ? precision : fraction_digits_max;
        char format[128];
        K_snprintf(format, sizeof format, ".%%%02ldld", static_cast<long>(digits));
        // Cut, not rounded: the first digits of the six-digit count.
        const long fraction =
            tv->tv_usec / lpower(10, static_cast<std::uint16_t>(fraction_digits_max - digits));
#pragma GCC diagnostic push
// The format is one of ".%01ld" to ".%06ld", made just above.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        K_cat_snprintf(buffer, sizeof buffer, format, fraction);
#pragma GCC diagnostic pop
    }

    K_strlcat(buffer, " UTC", sizeof buffer);
    return json_string(buffer);
}

struct timeval *json_timeval_value(const json_t *json, struct timeval *tv)
{
    const char *const text = json_string_value(json);
    if (tv == nullptr)
        return nullptr;
    tv->tv_sec = 0;
    tv->tv_usec = 0;
    if (text == nullptr)
        return nullptr;

    // Widths are maxima, a sign counts within them, and white space may
    // stand before every number.  No field can overflow an int in its width.
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int consumed = 0;
    if (std::sscanf(  // NOLINT(cert-err34-c)
            text, "%04d-%02d-%02d %02d:%02d:%02d%n", &year, &month, &day, &hour, &minute, &second,
            &consumed) != 6)
        return nullptr;
    const char *rest = text + consumed;
    const Fraction fraction = scan_fraction(rest);
    rest += fraction.length;
    if (std::strcmp(rest, " UTC") != 0)
        return nullptr;

    // Fields out of their ranges carry over as in timegm: second -1 is the
    // last second of the minute before.
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    const time_t seconds = K_timegm(&fields);
    // -1 is also the failure; it stands only for 1969-12-31 23:59:59.
    if (seconds == -1 && !(fields.tm_year == 69 && fields.tm_mon == 11 && fields.tm_mday == 31 &&
                           fields.tm_hour == 23 && fields.tm_min == 59 && fields.tm_sec == 59))
        return nullptr;

    tv->tv_sec = seconds;
    tv->tv_usec = fraction.microseconds;
    return tv;
}

json_t *json_time_t(time_t t)
{
    const struct timeval tv = {t, 0};
    return json_timeval(&tv, 0);
}

time_t json_time_t_value(const json_t *json)
{
    struct timeval tv;
    if (json_timeval_value(json, &tv) == nullptr)
        return -1;
    return tv.tv_sec;
}
