// SPDX-License-Identifier: MIT
// The suite's coded values and times as jansson JSON strings.  What each
// function does is stated in qvjson.h; this file says how, and why so.
//
// Table-driven converters share their core routines: search_string_table
// turns a code into its name or its unknown-value form, read_text a text
// back into a code, for the reverse converters and the readers that report
// failure.  Every text is built on the stack or is a static name, and
// jansson copies it, so nothing here allocates, keeps state or locks.
//
// The converters are called on every field of every record, so each step
// that the C library would do generally is done here for the one case at
// hand: names carry their lengths from compile time, numbers are written and
// read by hand, and the calendar is integer arithmetic.  Each such fast path
// says which C library call it stands for and why it is worth its code; the
// measured figures are in bench/README.md, and the tests compare each path
// with the calls it stands for.
//
// The kinds come from the registry qvjson_kinds.h: this file holds the
// core, the name tables with the library's list of them by kind, and one
// definition of the converters that the registry expands for every kind.
#include "qvjson.h"

#include "qvbase.h"
#include "qvcalendar.hpp"
#include "qvdigits.hpp"
#include "qvhash.hpp"
#include "qvjson_kinds.h"
#include "qvlimits.h"
#include "qvrecord.hpp"
#include "qvtimestamp.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

static_assert(JANSSON_VERSION_HEX >= 0x020700, "json_stringn_nocheck needs jansson 2.7");

namespace {

// The most bytes of text the library makes; longer messages are cut.
constexpr std::size_t text_size = 1024;

/* ---- Conversion core ----------------------------------------------------
 * The name tables' perfect hash, the checks of their names and the reader
 * of a text as a name or an unknown-value form are qvhash.hpp's; here the
 * names and codes they find become JSON strings and results. */

using qvhash::Code;
using qvhash::digit_pairs;
using qvhash::finds_every_name;
using qvhash::Hash;
using qvhash::is_digit;
using qvhash::is_space;
using qvhash::length_of;
using qvhash::listed_count;
using qvhash::listed_once;
using qvhash::make_name_table;
using qvhash::name_bound;
using qvhash::name_set;
using qvhash::narrow;
using qvhash::no_code;
using qvhash::no_reserved;
using qvhash::no_slot;
using qvhash::perfect_hash;
using qvhash::read_text;
using qvhash::Reserved;
using qvhash::reserved_array;
using qvhash::same_text;
using qvhash::skip_to_digits;
using qvhash::unknown_prefix;
using qvhash::unknown_prefix_length;
using qvhash::well_formed;

// A new JSON string of length bytes of text that are known to be UTF-8 (the
// static ASCII names and the texts written here): the value json_string
// makes of them, without measuring and checking them again.
json_t *ascii_string(const char *text, std::size_t length)
{
    return json_stringn_nocheck(text, length);
}

// The unknown-value form of code, as snprintf's "UnknownValue %d" writes
// it, into buffer, right-aligned: its first character.
constexpr std::size_t unknown_form_size = qvhash::unknown_form_size;

const char *unknown_form_text(int code, char (&buffer)[unknown_form_size])
{
    return qvhash::write_unknown_form(code, buffer + sizeof buffer);
}

json_t *unknown_form(int code)
{
    char buffer[unknown_form_size];
    const char *const text = unknown_form_text(code, buffer);
    return ascii_string(text, static_cast<std::size_t>(buffer + sizeof buffer - text));
}

// The JSON string of a code: its reserved name, else its slot's name where
// the slot is neither null nor empty, else the unknown-value form.
template <typename Table> json_t *search_string_table(int code, const Table &table)
{
    for (const Reserved &entry : table.reserved) {
        if (entry.code == code)
            return ascii_string(entry.name, entry.length);
    }
    if (code >= 0 && static_cast<std::size_t>(code) < Table::slot_count) {
        const std::uint8_t length = table.length[code];
        if (length != 0 && length != no_slot)
            return ascii_string(table.names[code], length);
    }
    return unknown_form(code);
}

// What a reader gives for the code that it found.  Defined in this file's
// own namespace, so that the steps of qvhash.hpp made for them are local to
// it, and the compiler may specialise them for the one table and caller.
struct Reverse {
    int fallback;

    int operator()(Code code) const { return code != no_code ? static_cast<int>(code) : fallback; }
};

struct Parse {
    int *code;

    int operator()(Code found) const
    {
        if (found == no_code)
            return -1;
        if (code != nullptr)
            *code = static_cast<int>(found);
        return 0;
    }
};

// The code of a JSON string as read_text reads it; fallback for any
// other text, also for a value that is no string.
template <typename Table>
[[gnu::always_inline]] inline int reverse_search_string_table(const json_t *json,
                                                              const Table &table, int fallback)
{
    const char *const text = json_string_value(json);
    if (text == nullptr)
        return fallback;
    return read_text(text, json_string_length(json), table, Reverse{fallback});
}

// 0 with the code in *code (where code is not null) for a JSON string that
// read_text reads, -1 for anything else, *code untouched.  The empty
// text is refused: the only slot it matches is an empty one, which is no
// name.
template <typename Table>
[[gnu::always_inline]] inline int parse_string_table(const json_t *json, const Table &table,
                                                     int *code)
{
    const char *const text = json_string_value(json);
    if (text == nullptr || *text == '\0')
        return -1;
    return read_text(text, json_string_length(json), table, Parse{code});
}

// The names of a kind as json_<kind>_names lists them.
template <std::size_t listed, typename Table>
constexpr std::array<qvjson_name, listed + 1> name_list(const Table &table)
{
    return qvhash::name_list<qvjson_name, listed>(table, QVJSON_NAME_RESERVED);
}

}  // namespace

/* ---- Plain enumerations ------------------------------------------------ */

// Policy (class) types, indexed by code; also exported as data.
constexpr const char *qvjson_CTScstra[] = {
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

/* ---- Enumerations with reserved codes ---------------------------------- */

namespace {

// The reserved codes of a kind, from its list in the registry.
#define QVJSON_RESERVED(code, name) Reserved{code, name},

constexpr Reserved job_state_reserved[] = {QVJSON_KIND_RESERVED_job_state(QVJSON_RESERVED)};

constexpr const char *job_state_table[] = {
    "Queued",      // 0
    "Active",      // 1
    "Requeued",    // 2
    "Done",        // 3
    "Suspended",   // 4
    "Incomplete",  // 5
};
static_assert(std::size(job_state_table) == 6);

constexpr Reserved job_operation_reserved[] = {QVJSON_KIND_RESERVED_job_operation(QVJSON_RESERVED)};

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

constexpr Reserved retry_reason_reserved[] = {QVJSON_KIND_RESERVED_retry_reason(QVJSON_RESERVED)};
#undef QVJSON_RESERVED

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

/* ---- The converters of every kind --------------------------------------- */

namespace {

// The kinds of the registry, by stem.
enum class RegistryKind {
#define QVJSON_KIND_ID(stem, fallback) stem,
    QVJSON_KIND_LIST(QVJSON_KIND_ID)
#undef QVJSON_KIND_ID
};

constexpr const char *registry_stems[] = {
#define QVJSON_KIND_STEM(stem, fallback) #stem,
    QVJSON_KIND_LIST(QVJSON_KIND_STEM)
#undef QVJSON_KIND_STEM
};

// The kind of the registry with that stem; one past the last for none.
constexpr RegistryKind registry_kind(const char *stem)
{
    std::size_t i = 0;
    while (i < std::size(registry_stems) && !same_text(registry_stems[i], stem))
        ++i;
    return static_cast<RegistryKind>(i);
}

constexpr bool in_registry(const char *stem)
{
    return static_cast<std::size_t>(registry_kind(stem)) < std::size(registry_stems);
}

// The lookup table of each kind, Names<RegistryKind::stem>::value, from its
// name table and its reserved codes, and the list of its names: one line
// QVJSON_NAMES(stem, table, reserved) below for each kind of the registry.
template <RegistryKind kind> struct Names {
    static_assert(kind != kind, "qvjson.cpp: a kind of qvjson_kinds.h has no line "
                                "QVJSON_NAMES(stem, table, reserved) in the list of name tables");
};

#define QVJSON_NAMES(stem, table, reserved)                                                        \
  static_assert(in_registry(#stem), "qvjson_kinds.h: the kind " #stem " has its name table in "    \
                                    "qvjson.cpp but no row ROW(X, " #stem ", fallback, node) in "  \
                                    "QVJSON_KIND_ROWS");                                           \
  template <> struct Names<registry_kind(#stem)> {                                                 \
    static constexpr auto reserved_codes = reserved_array(reserved);                               \
    static constexpr auto set = name_set(table, reserved_codes);                                   \
    static constexpr Hash hash = perfect_hash(set);                                                \
    static constexpr auto value = make_name_table<hash.bits>(table, reserved_codes, set, hash);    \
    static_assert(well_formed(value));                                                             \
    static_assert(finds_every_name(value), "qvjson.cpp: the hash of " #stem " misses a name");     \
    static constexpr auto list = name_list<listed_count(value)>(value);                            \
    static_assert(listed_once(list), "qvjson.cpp: " #stem " names a code twice or gives two "      \
                                     "codes the same name");                                       \
  };
QVJSON_NAMES(policy_type, qvjson_CTScstra, no_reserved)
QVJSON_NAMES(schedule_type, schedule_type_table, no_reserved)
QVJSON_NAMES(job_type, job_type_table, no_reserved)
QVJSON_NAMES(job_subtype, job_subtype_table, no_reserved)
QVJSON_NAMES(job_datamovement, job_datamovement_table, no_reserved)
QVJSON_NAMES(job_transport, job_transport_table, no_reserved)
QVJSON_NAMES(host_type, host_type_table, no_reserved)
QVJSON_NAMES(machine_type, machine_type_table, no_reserved)
QVJSON_NAMES(job_state, job_state_table, job_state_reserved)
QVJSON_NAMES(job_operation, job_operation_table, job_operation_reserved)
QVJSON_NAMES(retry_reason, MDS_RETRY_REASON_STR, retry_reason_reserved)
#undef QVJSON_NAMES

// Stands in for a converter that qvjson.h does not declare: the templates
// below are chosen only where no declaration of the same name takes the
// arguments exactly, so that a kind without its declarations is reported
// here, by name, and not as a function defined without a prototype.
struct Undeclared {};

}  // namespace

#define QVJSON_DECLARED(stem, fallback)                                                            \
  template <typename... Arguments> Undeclared json_##stem(Arguments...);                           \
  template <typename... Arguments> Undeclared json_##stem##_value(Arguments...);                   \
  template <typename... Arguments> Undeclared json_##stem##_parse(Arguments...);                   \
  template <typename... Arguments> Undeclared json_##stem##_names(Arguments...);                   \
  static_assert(                                                                                   \
      !std::is_same_v<decltype(json_##stem(0)), Undeclared> &&                                     \
          !std::is_same_v<decltype(json_##stem##_value(static_cast<const json_t *>(nullptr))),     \
                          Undeclared> &&                                                           \
          !std::is_same_v<decltype(json_##stem##_parse(static_cast<const json_t *>(nullptr),       \
                                                       static_cast<int *>(nullptr))),              \
                          Undeclared> &&                                                           \
          !std::is_same_v<decltype(json_##stem##_names(static_cast<size_t *>(nullptr))),           \
                          Undeclared>,                                                             \
      "qvjson.h: declare json_" #stem ", json_" #stem "_value, json_" #stem                        \
      "_parse and json_" #stem "_names in the section of its family");
QVJSON_KIND_LIST(QVJSON_DECLARED)
#undef QVJSON_DECLARED

// json_<stem>, json_<stem>_value, json_<stem>_parse and json_<stem>_names
// of every kind: the core routines on the kind's table, with its fallback,
// and the list of its names.
#define QVJSON_CONVERTERS(stem, fallback)                                                          \
  json_t *json_##stem(int code)                                                                    \
  {                                                                                                \
    return search_string_table(code, Names<RegistryKind::stem>::value);                            \
  }                                                                                                \
  int json_##stem##_value(const json_t *json)                                                      \
  {                                                                                                \
    return reverse_search_string_table(json, Names<RegistryKind::stem>::value, fallback);          \
  }                                                                                                \
  int json_##stem##_parse(const json_t *json, int *code)                                           \
  {                                                                                                \
    return parse_string_table(json, Names<RegistryKind::stem>::value, code);                       \
  }                                                                                                \
  const qvjson_name *json_##stem##_names(size_t *count)                                            \
  {                                                                                                \
    constexpr const auto &list = Names<RegistryKind::stem>::list;                                  \
    if (count != nullptr)                                                                          \
      *count = list.size() - 1;                                                                    \
    return list.data();                                                                            \
  }
QVJSON_KIND_LIST(QVJSON_CONVERTERS)
#undef QVJSON_CONVERTERS

/* ---- The version -------------------------------------------------------- */

const char *qvjson_version_str(void)
{
    return QVJSON_VERSION_STRING;
}

/* ---- Status codes ------------------------------------------------------ */

namespace {

constexpr char no_message[] = "invalid error number";

// True when no byte has its high bit set: ASCII, which is UTF-8.
bool is_ascii(const char *text, std::size_t length)
{
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + sizeof bits <= length; i += sizeof bits) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + i, sizeof word);
        bits |= word;
    }
    for (; i < length; ++i)
        bits |= static_cast<unsigned char>(text[i]);
    return (bits & 0x8080808080808080U) == 0;
}

constexpr bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0U) == 0x80U;
}

// The size of the character at text where it is one well-formed UTF-8
// sequence of two to four bytes (shortest form, no surrogate, at most
// U+10FFFF); 0 otherwise.  Reads no further than the first byte that does
// not continue it, so never past the NUL.
std::size_t multibyte_size(const unsigned char *text)
{
    const unsigned char lead = text[0];
    std::size_t size = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (text[1] < low || text[1] > high)
        return 0;
    for (std::size_t i = 2; i < size; ++i) {
        if (!is_continuation(text[i]))
            return 0;
    }
    return size;
}

// The length of message cut to text_size - 1 bytes.  Where the cut falls
// inside a well-formed multi-byte character, it moves back to the start of
// that character, so that a valid UTF-8 message stays valid; any other
// byte at the cut is kept, and jansson refuses the text as before.
std::size_t cut_length(const char *message)
{
    const std::size_t length = strnlen(message, text_size - 1);
    if (message[length] == '\0' || !is_continuation(static_cast<unsigned char>(message[length])))
        return length;
    // The character's lead byte is at most three bytes before the cut.
    std::size_t start = length;
    while (start > 0 && length - start < 3 &&
           is_continuation(static_cast<unsigned char>(message[start - 1])))
        --start;
    if (start == 0)
        return length;
    --start;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bytes of the same text
    const auto *const character = reinterpret_cast<const unsigned char *>(message + start);
    return multibyte_size(character) > length - start ? start : length;
}

}  // namespace

// The message cut to 1023 bytes, as a copy into a 1024-byte buffer cuts it
// (but never inside a character), and json_string of that copy:
// json_stringn of the cut length, without the UTF-8 check where the text is
// ASCII.  Only the exact marker text means "no message"; the test is made
// on the cut text, so a message that is merely longer passes through cut.
json_t *json_ec_status(int status)
{
    const char *const message = getECmsg(status);
    const std::size_t length = cut_length(message);
    if (length == sizeof no_message - 1 && std::memcmp(message, no_message, length) == 0)
        return unknown_form(status);
    return is_ascii(message, length) ? ascii_string(message, length)
                                     : json_stringn(message, length);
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
/* ---- Times ----------------------------------------------------------------
 * Compatible with the C library: the writer gives the text of gmtime_r and
 * snprintf's "%04d-%02d-%02d %02d:%02d:%02d", ".%0<digits>ld" and " UTC";
 * the reader follows glibc's sscanf with the formats
 * "%04d-%02d-%02d %02d:%02d:%02d%n" and ".%ld%n", strcmp with " UTC", and
 * timegm's carries of fields out of their ranges.  tests/support holds the
 * executable model of both. */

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

using qvcalendar::seconds_per_day;

// value (0-99) as "%02d" writes it.
char *write_two_digits(char *out, std::uint32_t value)
{
    std::memcpy(out, digit_pairs.text + std::size_t{2} * value, 2);
    return out + 2;
}

// year as "%04d" writes it: at least four characters, a minus sign among
// them, zeros between the sign and the digits.
char *write_year(char *out, std::int64_t year)
{
    if (year >= 0 && year <= 9999) {
        const auto value = static_cast<std::uint32_t>(year);
        return write_two_digits(write_two_digits(out, value / 100), value % 100);
    }
    char digits[20];
    char *const end = digits + sizeof digits;
    char *first = end;
    std::uint64_t magnitude =
        year < 0 ? 0 - static_cast<std::uint64_t>(year) : static_cast<std::uint64_t>(year);
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (year < 0)
        *out++ = '-';
    const auto count = static_cast<std::size_t>(end - first);
    for (std::size_t width = year < 0 ? 3 : 4; width > count; --width)
        *out++ = '0';
    std::memcpy(out, first, count);
    return out + count;
}

// One field of the format "%04d-%02d-%02d %02d:%02d:%02d%n" as glibc's
// sscanf reads it: white space skipped and not counted, then at most width
// characters of one optional sign and digits, at least one digit.  The
// position after the number, or nullptr where sscanf would stop.
const char *scan_number(const char *text, int width, int *value)
{
    char sign = '\0';
    const char *const digits = skip_to_digits(text, &sign);
    if (sign != '\0')
        --width;
    text = digits;
    int number = 0;
    for (; width > 0 && is_digit(*text); --width, ++text)
        number = number * 10 + (*text - '0');
    if (text == digits)
        return nullptr;
    *value = sign == '-' ? -number : number;
    return text;
}

struct Field {
    char before;  // the literal character before the number, or '\0'
    int width;
};

// The format's fields.  Its blank between day and hour stands for any run of
// white space or none, which the hour's own skipping already takes.
constexpr Field fields_of_text[] = {
    {'\0', 4},  // year
    {'-', 2},   // month
    {'-', 2},   // day
    {'\0', 2},  // hour
    {':', 2},   // minute
    {':', 2},   // second
};

// The six numbers of a timestamp text, as sscanf with the format above
// assigns them, and the position of its %n; nullptr unless all six are
// assigned.  No field can overflow an int in its width.
const char *scan_fields(const char *text, int (&numbers)[std::size(fields_of_text)])
{
    for (std::size_t i = 0; i < std::size(fields_of_text) && text != nullptr; ++i) {
        const Field &field = fields_of_text[i];
        if (field.before != '\0' && *text++ != field.before)
            return nullptr;
        text = scan_number(text, field.width, &numbers[i]);
    }
    return text;
}

// The usual text's fields, every field zero-padded to its width and no white
// space but the one blank: sscanf reads them as they stand, so their numbers
// are taken from their places.  nullptr for any other text.  Each character
// is tested before the next is read, so nothing past the end of a shorter
// text is.  It serves the general reader, for the usual fields that the
// word-at-a-time path leaves to it (a month outside 1-12, a fraction of
// more than eight digits), at less than half the time of scan_fields
// (bench/README.md).
const char *scan_usual_fields(const char *text, int (&numbers)[std::size(fields_of_text)])
{
    static constexpr char shape[] = "0000-00-00 00:00:00";  // '0' for a digit
#pragma GCC unroll 20
    for (std::size_t i = 0; i < sizeof shape - 1; ++i) {
        if (shape[i] == '0' ? !is_digit(text[i]) : text[i] != shape[i])
            return nullptr;
    }
    const auto two = [text](std::size_t at) {
        return (text[at] - '0') * 10 + (text[at + 1] - '0');
    };
    numbers[0] = two(0) * 100 + two(2);
    numbers[1] = two(5);
    numbers[2] = two(8);
    numbers[3] = two(11);
    numbers[4] = two(14);
    numbers[5] = two(17);
    return text + sizeof shape - 1;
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
    char sign = '\0';
    const char *const digits = skip_to_digits(first, &sign);
    const char *end = digits;
    while (is_digit(*end))
        ++end;
    if (end == digits)
        return none;
    // Of the negative values only -0 is taken.
    for (const char *digit = digits; sign == '-' && digit < end; ++digit) {
        if (*digit != '0')
            return none;
    }
    // The first six positions, the white space and the sign as zeros, then
    // scaled up where there are fewer.
    std::size_t position = static_cast<std::size_t>(digits - first);
    long microseconds = 0;
    for (const char *digit = digits; digit < end && position < fraction_digits_max; ++digit) {
        microseconds = microseconds * 10 + (*digit - '0');
        ++position;
    }
    if (position < fraction_digits_max) {
        microseconds *=
            narrow<long>(lpower(10, static_cast<std::uint16_t>(fraction_digits_max - position)));
    }
    return {static_cast<std::size_t>(end - text), microseconds};
}

// Whether the seconds of a reading fit in time_t: always where it has 64
// bits; where it has 32, a time past 2038-01-19 03:14:07 UTC or before
// 1901-12-13 20:45:52 UTC does not, and its reading fails rather than wrap.
constexpr bool fits_time_t(std::int64_t seconds)
{
    if constexpr (sizeof(time_t) >= sizeof(std::int64_t)) {
        return true;
    } else {
        return seconds >= std::numeric_limits<time_t>::min() &&
               seconds <= std::numeric_limits<time_t>::max();
    }
}

// The reading of any text: sscanf's fields, the fraction, the suffix and the
// day count of the fields, carried as timegm carries them.  *tv is {0, 0}
// on failure, also for seconds that do not fit in time_t.  Out of line, so that its stack-protected
// frame is set up only for the texts that the usual path declines.
[[gnu::noinline]] struct timeval *read_general(const char *text, struct timeval *tv)
{
    tv->tv_sec = 0;
    tv->tv_usec = 0;
    if (text == nullptr)
        return nullptr;

    int numbers[std::size(fields_of_text)] = {};
    const char *rest = scan_usual_fields(text, numbers);
    if (rest == nullptr)
        rest = scan_fields(text, numbers);
    if (rest == nullptr)
        return nullptr;
    const Fraction fraction = scan_fraction(rest);
    rest += fraction.length;
    if (!(rest[0] == ' ' && rest[1] == 'U' && rest[2] == 'T' && rest[3] == 'C' && rest[4] == '\0'))
        return nullptr;

    const auto [year, month, day, hour, minute, second] = numbers;
    const std::int64_t seconds =
        (qvcalendar::days_to_month(year, month) + day - 1) * seconds_per_day +
        std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
    if (!fits_time_t(seconds))
        return nullptr;
    tv->tv_sec = narrow<time_t>(seconds);
    tv->tv_usec = fraction.microseconds;
    return tv;
}

// The seconds of read_general, -1 on failure; its record is in its own frame.
[[gnu::noinline]] time_t read_general_seconds(const char *text)
{
    struct timeval tv;
    return read_general(text, &tv) == nullptr ? -1 : tv.tv_sec;
}

}  // namespace

// The text that gmtime_r and snprintf's "%04d-%02d-%02d %02d:%02d:%02d",
// ".%0<digits>ld" and " UTC" make, written digit by digit from the civil
// date of the day count.
namespace {

constexpr std::size_t timestamp_size = 64;

// The text of json_timeval into buffer: its length, 0 where the time has
// none.
std::size_t timestamp_text(const struct timeval *tv, size_t precision,
                           char (&buffer)[timestamp_size])
{
    const qvcalendar::DayAndSecond split = qvcalendar::split_seconds(tv->tv_sec);
    const std::uint32_t second_of_day = split.second;
    const qvcalendar::Civil civil = qvcalendar::civil_from_days(split.days);
    // gmtime_r refuses a year whose tm_year does not fit in an int, and the
    // year is printed as an int.
    if (civil.year < std::int64_t{INT_MIN} + 1900 || civil.year > INT_MAX)
        return 0;
    if (tv->tv_usec < 0 || tv->tv_usec >= microseconds_per_second)
        return 0;

    char *out = write_year(buffer, civil.year);
    *out++ = '-';
    out = write_two_digits(out, civil.month);
    *out++ = '-';
    out = write_two_digits(out, civil.day);
    *out++ = ' ';
    out = write_two_digits(out, second_of_day / 3600);
    *out++ = ':';
    out = write_two_digits(out, second_of_day / 60 % 60);
    *out++ = ':';
    out = write_two_digits(out, second_of_day % 60);
    if (precision != 0) {
        // Cut, not rounded: the first digits of the six-digit count.  All
        // six are written; the text goes on after those kept.
        const auto microseconds = static_cast<std::uint32_t>(tv->tv_usec);
        *out = '.';
        write_two_digits(write_two_digits(write_two_digits(out + 1, microseconds / 10000),
                                          microseconds / 100 % 100),
                         microseconds % 100);
        out += 1 + (precision < fraction_digits_max ? precision : fraction_digits_max);
    }
    constexpr char suffix[] = {' ', 'U', 'T', 'C'};
    std::memcpy(out, suffix, sizeof suffix);
    out += sizeof suffix;
    return static_cast<std::size_t>(out - buffer);
}

}  // namespace

json_t *json_timeval(const struct timeval *tv, size_t precision)
{
    if (tv == nullptr)
        return nullptr;
    char buffer[timestamp_size];
    const std::size_t length = timestamp_text(tv, precision, buffer);
    return length == 0 ? nullptr : ascii_string(buffer, length);
}

// The reading that sscanf's "%04d-%02d-%02d %02d:%02d:%02d%n" and ".%ld%n",
// strcmp with " UTC" and timegm give.  timegm carries fields out of their
// ranges over (second -1 is the last second of the minute before); the
// seconds here are the same sum over the day count.  With at most four
// characters for the year and two for each other field, that sum cannot
// leave the calendar's range, so timegm never fails on it, and its -1 is
// always 1969-12-31 23:59:59, which timegm's callers accept.  The usual
// text is read eight bytes at a time (qvtimestamp.hpp), any other by the
// general reader.
struct timeval *json_timeval_value(const json_t *json, struct timeval *tv)
{
    const char *const text = json_string_value(json);
    if (tv == nullptr)
        return nullptr;
    qvtimestamp::Reading usual;
    if (text != nullptr && qvtimestamp::read_usual(text, json_string_length(json), &usual)) {
        if (!fits_time_t(usual.seconds)) {
            tv->tv_sec = 0;
            tv->tv_usec = 0;
            return nullptr;
        }
        tv->tv_sec = narrow<time_t>(usual.seconds);
        tv->tv_usec = usual.microseconds;
        return tv;
    }
    return read_general(text, tv);
}

json_t *json_time_t(time_t t)
{
    const struct timeval tv = {t, 0};
    return json_timeval(&tv, 0);
}

// The usual text's reading directly, not through the exported
// json_timeval_value: no call through the PLT, and the reading stays in
// registers.
time_t json_time_t_value(const json_t *json)
{
    const char *const text = json_string_value(json);
    qvtimestamp::Reading usual;
    if (text != nullptr && qvtimestamp::read_usual(text, json_string_length(json), &usual))
        return fits_time_t(usual.seconds) ? narrow<time_t>(usual.seconds) : -1;
    return read_general_seconds(text);
}

/* ---- Records (since 1.3) --------------------------------------------------
 * The field map is compiled into one block of memory: its entries, a trie
 * of the PATHs' tokens (nodes, each child found by a hash of its parent and
 * its token), the texts, and, where an entry is a status, the texts of the
 * status messages.  A record is walked by qvrecord's scanner: the parts of
 * it that no PATH reaches are only checked; where the trie follows, each
 * named value is converted or checked, and the line is copied into the
 * caller's buffer around the values that change. */

namespace {

using qvrecord::Fault;
using qvrecord::Scan;
using qvrecord::Text;

constexpr std::uint32_t none = UINT32_MAX;

// What a map entry holds: a kind of the registry (by its index), a time or
// a status code.
enum class Holds : std::uint8_t { kind, time, status };

// The readers and writers of each kind of the registry, for the engine.
struct Found {
    Code *code;
    int operator()(Code found) const
    {
        *code = found;
        return 0;
    }
};

constexpr std::size_t name_buffer_size = 96;  // a name of name_bound bytes and more

struct KindOps {
    const char *stem;
    // The text json_<stem> writes for code, into buffer: its length.
    std::size_t (*text)(int code, char *buffer);
    // The code of a text (NUL at text[length], none before), no_code where none.
    Code (*code)(const char *text, std::size_t length);
};

template <typename Table> std::size_t code_text(int code, const Table &table, char *buffer)
{
    for (const Reserved &entry : table.reserved) {
        if (entry.code == code) {
            std::memcpy(buffer, entry.name, entry.length);
            return entry.length;
        }
    }
    if (code >= 0 && static_cast<std::size_t>(code) < Table::slot_count) {
        const std::uint8_t length = table.length[code];
        if (length != 0 && length != no_slot) {
            std::memcpy(buffer, table.names[code], length);
            return length;
        }
    }
    char form[unknown_form_size];
    const char *const text = unknown_form_text(code, form);
    const auto length = static_cast<std::size_t>(form + sizeof form - text);
    std::memcpy(buffer, text, length);
    return length;
}

template <typename Table> Code text_code(const char *text, std::size_t length, const Table &table)
{
    if (length == 0)
        return no_code;
    Code code = no_code;
    static_cast<void>(read_text(text, length, table, Found{&code}));
    return code;
}

// Whether every name of a list goes into a JSON string as it stands: no
// quote, backslash or control character.
template <std::size_t size> constexpr bool json_plain(const std::array<qvjson_name, size> &list)
{
    for (const qvjson_name &name : list) {
        for (const char *c = name.text; c != nullptr && *c != '\0'; ++c) {
            if (*c == '"' || *c == '\\' || static_cast<unsigned char>(*c) < 0x20)
                return false;
        }
    }
    return true;
}

#define QVJSON_KIND_PLAIN(stem, fallback)                                                          \
  static_assert(json_plain(Names<RegistryKind::stem>::list),                                       \
                "qvjson.cpp: a name of " #stem " needs an escape in JSON, which the record "       \
                "engine does not write");
QVJSON_KIND_LIST(QVJSON_KIND_PLAIN)
#undef QVJSON_KIND_PLAIN

#define QVJSON_KIND_OPS(stem, fallback)                                                            \
  {#stem,                                                                                          \
   [](int code, char *buffer) {                                                                    \
   return code_text(code, Names<RegistryKind::stem>::value, buffer);                               \
   },                                                                                              \
   [](const char *text, std::size_t length) {                                                      \
   return text_code(text, length, Names<RegistryKind::stem>::value);                               \
   }},
constexpr KindOps kind_ops[] = {QVJSON_KIND_LIST(QVJSON_KIND_OPS)};
#undef QVJSON_KIND_OPS
static_assert(std::size(kind_ops) == std::size(registry_stems));

/* ---- The compiled map ------------------------------------------------------ */

struct MapEntry {
    const char *path;  // as given, NUL-terminated
    std::size_t path_length;
    const char *kind;     // the KIND's name, NUL-terminated
    const char *warning;  // or nullptr
    std::size_t source;
    unsigned flags;
    Holds holds;
    std::uint32_t kind_index;  // for Holds::kind
    std::uint32_t node;
};

struct Node {
    const char *token;  // unescaped; not NUL-terminated
    std::uint32_t token_length;
    std::uint32_t parent;
    std::uint32_t entry;        // none, or the entry that ends here
    std::uint32_t first_child;  // in children
    std::uint32_t child_count;
    std::uint32_t star;   // the child "*", or none
    std::uint32_t depth;  // tokens from the root
    bool index;           // the token is an array index
    bool index_children;  // some child's token is an array index
    bool required_below;  // an entry marked required ends here or below
    std::uint64_t index_value;
    // Bit (length % 64) and bit (first byte % 64) of each child's token: a
    // key that misses either has no child, without a hash.
    std::uint64_t child_lengths;
    std::uint64_t child_firsts;
};

// A status message and its code, in the map's table of them.
struct StatusText {
    const char *text;
    std::size_t length;
};

}  // namespace

struct qvjson_record_map {
    std::size_t entry_count;
    std::size_t node_count;
    std::size_t hash_mask;
    std::size_t status_count;
    std::size_t status_mask;
    std::size_t longest_token;
    MapEntry *entries;
    Node *nodes;
    std::uint32_t *children;
    std::uint32_t *hash;         // node ids, none where empty
    std::uint32_t *status_hash;  // indices into statuses
    StatusText *statuses;
};

namespace {

constexpr std::size_t pointer_max = 4096;    // the longest pointer a finding names
constexpr std::size_t set_max = 16;          // trie nodes that one member may meet at once
constexpr std::size_t seen_max = 1024;       // named members of open objects
constexpr std::size_t path_depth_max = 512;  // the reference tokens of a PATH
constexpr std::size_t value_limit = 65536;   // the longest named value

// The statuses looked at: the base library has no list of its codes, only
// the message of each, and the suite's codes lie well within these.
constexpr int status_code_min = -65536;
constexpr int status_code_max = 65535;

// A hash of a token and its parent: the first and the last eight bytes of
// the token (all of a shorter one), its length and the parent, mixed; and
// the bytes between for a longer token.
std::uint64_t hash_bytes(const char *text, std::size_t length, std::uint64_t seed)
{
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (length >= 8) {
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + length - 8, 8);
        for (std::size_t at = 8; at + 8 < length; at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, text + at, 8);
            head = (head ^ word) * 0x9E3779B97F4A7C15ULL;
        }
    } else if (length >= 4) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::memcpy(&first, text, 4);
        std::memcpy(&last, text + length - 4, 4);
        head = first;
        tail = last;
    } else {
        for (std::size_t i = 0; i < length; ++i)
            head = head << 8U | static_cast<unsigned char>(text[i]);
    }
    std::uint64_t h = (head * 0x9E3779B97F4A7C15ULL) ^ (tail * 0xC2B2AE3D27D4EB4FULL) ^
                      (length * 0x165667B19E3779F9ULL) ^ (seed * 0xD6E8FEB86659FD93ULL);
    h ^= h >> 32U;
    h *= 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 29U);
}

// Whether two texts of length bytes are the same: those of up to 16 bytes
// by their two ends, each a load of 4 or 8 bytes.
inline bool same_bytes(const char *a, const char *b, std::size_t length)
{
    if (length >= 8 && length <= 16) {
        std::uint64_t a1 = 0;
        std::uint64_t a2 = 0;
        std::uint64_t b1 = 0;
        std::uint64_t b2 = 0;
        std::memcpy(&a1, a, 8);
        std::memcpy(&b1, b, 8);
        std::memcpy(&a2, a + length - 8, 8);
        std::memcpy(&b2, b + length - 8, 8);
        return ((a1 ^ b1) | (a2 ^ b2)) == 0;
    }
    if (length >= 4 && length < 8) {
        std::uint32_t a1 = 0;
        std::uint32_t a2 = 0;
        std::uint32_t b1 = 0;
        std::uint32_t b2 = 0;
        std::memcpy(&a1, a, 4);
        std::memcpy(&b1, b, 4);
        std::memcpy(&a2, a + length - 4, 4);
        std::memcpy(&b2, b + length - 4, 4);
        return ((a1 ^ b1) | (a2 ^ b2)) == 0;
    }
    return std::memcmp(a, b, length) == 0;
}

// The child of parent with that token; none where it has none.
std::uint32_t find_child(const qvjson_record_map &map, std::uint32_t parent, const char *token,
                         std::size_t length)
{
    if (length > map.longest_token)
        return none;
    const Node &from = map.nodes[parent];
    if (((from.child_lengths >> (length % 64)) & 1U) == 0 ||
        (length != 0 &&
         ((from.child_firsts >> (static_cast<unsigned char>(token[0]) % 64)) & 1U) == 0))
        return none;
    std::size_t slot = narrow<std::size_t>(hash_bytes(token, length, parent) & map.hash_mask);
    for (;;) {
        const std::uint32_t id = map.hash[slot];
        if (id == none)
            return none;
        const Node &node = map.nodes[id];
        if (node.parent == parent && node.token_length == length &&
            same_bytes(node.token, token, length))
            return id;
        slot = (slot + 1) & map.hash_mask;
    }
}

// One entry as the sources give it, before it is compiled.
struct RawEntry {
    const char *path;
    std::size_t path_length;
    const char *kind;
    std::size_t kind_length;
    unsigned flags;
};

void fail(qvjson_map_error *error, int code, std::size_t source, const char *message,
          std::size_t other = 0)
{
    if (error == nullptr)
        return;
    error->code = code;
    error->source = source;
    error->other = other;
    const std::size_t length = std::strlen(message);
    const std::size_t kept = length < sizeof error->message ? length : sizeof error->message - 1;
    std::memcpy(error->message, message, kept);
    error->message[kept] = '\0';
}

// The marks at the end of a KIND: '!' required, '?' optional.
void split_marks(const char *kind, std::size_t &length, unsigned &flags)
{
    while (length > 0 && (kind[length - 1] == '!' || kind[length - 1] == '?')) {
        flags |= kind[length - 1] == '!' ? QVJSON_FIELD_REQUIRE : QVJSON_FIELD_OPTIONAL;
        --length;
    }
}

// What is wrong with a text that is not JSON, at `at`, into why.
template <std::size_t capacity>
void describe_fault(Fault fault, const char *at, const char *end, Text<capacity> &why,
                    bool map = false)
{
    const auto left = static_cast<std::size_t>(end - at);
    switch (fault) {
    case Fault::end:
        why.add(map ? "the text ends inside the map" : "the line ends inside the record");
        break;
    case Fault::unexpected: {
        char32_t code_point = 0;
        const std::size_t size = qvrecord::utf8_sequence(at, end, code_point);
        why.add("unexpected ").quoted(at, size == 0 ? 1 : size);
        break;
    }
    case Fault::nul: why.add("a NUL byte"); break;
    case Fault::control: why.add("a control character in a string, ").quoted(at, 1); break;
    case Fault::utf8: why.add("a byte that is not UTF-8 in a string, ").quoted(at, 1); break;
    case Fault::escape:
        why.add("a backslash that starts no escape, ").quoted(at, left < 6 ? left : 6);
        break;
    case Fault::surrogate:
        why.add("a \\u escape of a lone surrogate, ").quoted(at, left < 6 ? left : 6);
        break;
    case Fault::number: why.add("a number that is not one"); break;
    case Fault::literal: why.add("a word that is not true, false or null"); break;
    case Fault::depth: why.add("more than 2048 levels of arrays and objects"); break;
    case Fault::trailing:
        why.add(map ? "more after the map's object" : "more after the record's object");
        break;
    case Fault::not_object:
        why.add(at < end && *at == '[' ? "a JSON array, not an object" : "a JSON object expected");
        break;
    case Fault::none: break;
    }
}

// The object form of a map member's value: its kind and its marks; false,
// with why, for a member of it that is none of them.
bool entry_object(const char *key, std::size_t key_length, json_t *value, RawEntry &entry,
                  bool &kind_seen, Text<512> &why)
{
    const char *name = nullptr;
    json_t *part = nullptr;
    json_object_foreach(value, name, part)
    {
        if (std::strcmp(name, "kind") == 0 && json_is_string(part)) {
            entry.kind = json_string_value(part);
            entry.kind_length = json_string_length(part);
            kind_seen = true;
        } else if (std::strcmp(name, "require") == 0 && json_is_boolean(part)) {
            entry.flags |= json_is_true(part) ? QVJSON_FIELD_REQUIRE : 0U;
        } else if (std::strcmp(name, "optional") == 0 && json_is_boolean(part)) {
            entry.flags |= json_is_true(part) ? QVJSON_FIELD_OPTIONAL : 0U;
        } else {
            why.add("the member ").quoted(name, std::strlen(name)).add(" of ");
            why.quoted(key, key_length);
            why.add(
                " is none of \"kind\" (a string), \"require\" and \"optional\" (true or false)");
            return false;
        }
    }
    return true;
}

// Where in a map text a fault is: "line L, column C", both from 1.
template <std::size_t capacity> void place_of(const char *text, const char *at, Text<capacity> &why)
{
    std::size_t line = 1;
    const char *start = text;
    for (const char *c = text; c < at; ++c) {
        if (*c == '\n') {
            ++line;
            start = c + 1;
        }
    }
    why.add("line ")
        .unsigned_number(line)
        .add(", column ")
        .unsigned_number(static_cast<std::size_t>(at - start) + 1);
}

// The text of a checked JSON string [first, last) (quotes included), into
// buffer where it has an escape and fits: its text and length; nullptr
// where it does not fit.
const char *string_text(const char *first, const char *last, char *buffer, std::size_t size,
                        std::size_t &length)
{
    const char *const inner = first + 1;
    length = static_cast<std::size_t>(last - first - 2);
    if (std::memchr(inner, '\\', length) == nullptr)
        return inner;
    if (length > size)
        return nullptr;
    length = qvrecord::unescape(inner, last - 1, buffer);
    return buffer;
}

// One member of a checked map text, its name at at: its entry to visit;
// past its value, or nullptr where it is not one (code and why set) or
// visit refuses it.
template <typename Visit>
const char *map_text_member(std::size_t i, const char *at, const char *end, int &code,
                            Text<512> &why, Visit &visit)
{
    // A PATH's pointer is shorter than pointer_max, and an escape takes six
    // bytes at most.
    char path[6 * pointer_max];
    char kind[1024];
    bool escaped = false;
    const Scan name = qvrecord::scan_string(at, end, escaped);
    RawEntry entry{};
    entry.path = string_text(at, name.at, path, sizeof path, entry.path_length);
    if (entry.path == nullptr) {
        code = QVJSON_MAP_BAD_PATH;
        why.add("PATH ").quoted(at + 1, 80, static_cast<std::size_t>(name.at - at - 2));
        why.add(" is longer than the pointer of a member may be (4095 bytes)");
        return nullptr;
    }
    const char *const value = qvrecord::skip_space(qvrecord::skip_space(name.at, end) + 1, end);
    const Scan after = qvrecord::skip_value(value, end, 1);
    json_t *form = nullptr;
    if (*value == '"') {
        entry.kind = string_text(value, after.at, kind, sizeof kind, entry.kind_length);
        if (entry.kind == nullptr) {
            entry.kind = value;
            entry.kind_length = static_cast<std::size_t>(after.at - value);
        }
        split_marks(entry.kind, entry.kind_length, entry.flags);
    } else {
        json_error_t error{};
        form = json_loadb(value, static_cast<std::size_t>(after.at - value), JSON_REJECT_DUPLICATES,
                          &error);
        bool kind_seen = false;
        if (!json_is_object(form) ||
            !entry_object(entry.path, entry.path_length, form, entry, kind_seen, why) ||
            !kind_seen) {
            if (why.size() == 0) {
                why.add("the KIND of ").quoted(entry.path, entry.path_length);
                why.add(" is neither a string nor an object {\"kind\": KIND, \"require\": BOOL, "
                        "\"optional\": BOOL}");
            }
            json_decref(form);
            code = QVJSON_MAP_BAD_TEXT;
            return nullptr;
        }
    }
    const bool taken = visit(i, entry);
    json_decref(form);
    return taken ? after.at : nullptr;
}

// The entries of a map text, one JSON object of PATH: KIND read by the
// scanner of records (a byte-order mark at its start skipped), in its
// order, to visit; false at the first that is not one, or that visit
// refuses.  A PATH given twice reaches visit twice.
template <typename Visit>
bool map_text_entries(std::size_t i, const char *text, std::size_t length, int &code,
                      Text<512> &why, Visit &visit)
{
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        length -= 3;
    }
    const char *const end = text + length;
    const Scan whole = qvrecord::check_record(text, end);
    if (whole.fault != Fault::none) {
        code = QVJSON_MAP_BAD_TEXT;
        if (whole.fault == Fault::not_object) {
            why.add("not one JSON object of PATH: KIND");
        } else {
            why.add("not JSON: ");
            place_of(text, whole.at, why);
            why.add(": ");
            describe_fault(whole.fault, whole.at, end, why, true);
        }
        return false;
    }
    const char *at = qvrecord::skip_space(qvrecord::skip_space(text, end) + 1, end);
    while (*at != '}') {
        at = map_text_member(i, at, end, code, why, visit);
        if (at == nullptr)
            return false;
        at = qvrecord::skip_space(at, end);
        if (*at == ',')
            at = qvrecord::skip_space(at + 1, end);
    }
    return true;
}

// The entry of a field "PATH=KIND", split at the last '='.
bool field_entry(const char *text, std::size_t length, RawEntry &entry, int &code, Text<512> &why)
{
    std::size_t equals = length;
    while (equals > 0 && text[equals - 1] != '=')
        --equals;
    if (equals == 0) {
        code = QVJSON_MAP_BAD_FIELD;
        why.add("PATH=KIND expected");
        return false;
    }
    entry = RawEntry{text, equals - 1, text + equals, length - equals, 0};
    split_marks(entry.kind, entry.kind_length, entry.flags);
    return true;
}

// Each entry of sources[0..count), in order, to visit(source, entry); false
// at the first source that is not one, with the code and why.
template <typename Visit>
bool each_raw_entry(const qvjson_map_source *sources, std::size_t count, int &code, std::size_t &at,
                    Text<512> &why, Visit visit)
{
    for (std::size_t i = 0; i < count; ++i) {
        const qvjson_map_source &source = sources[i];
        at = i;
        if (source.text == nullptr && source.length != 0) {
            code = QVJSON_MAP_EINVAL;
            why.add("a source without its text");
            return false;
        }
        const char *const text = source.text == nullptr ? "" : source.text;
        RawEntry entry{};
        bool good = false;
        if (source.type == QVJSON_SOURCE_PAIR) {
            entry = RawEntry{text, source.length, source.kind == nullptr ? "" : source.kind,
                             source.kind == nullptr ? 0 : source.kind_length,
                             source.flags & (QVJSON_FIELD_REQUIRE | QVJSON_FIELD_OPTIONAL)};
            split_marks(entry.kind, entry.kind_length, entry.flags);
            good = visit(i, entry);
        } else if (source.type == QVJSON_SOURCE_FIELD) {
            good = field_entry(text, source.length, entry, code, why) && visit(i, entry);
        } else if (source.type == QVJSON_SOURCE_MAP) {
            good = map_text_entries(i, text, source.length, code, why, visit);
        } else {
            code = QVJSON_MAP_EINVAL;
            why.add("a source of no type QVJSON_SOURCE_*");
        }
        if (!good)
            return false;
    }
    return true;
}

// The tokens of a PATH, each unescaped to visit(token, length); false with
// why where the PATH is not one.
template <typename Visit>
bool each_token(const RawEntry &entry, Text<512> &why, char *scratch, Visit visit)
{
    const char *const path = entry.path;
    const std::size_t length = entry.path_length;
    if (std::memchr(path, '\0', length) != nullptr) {
        why.add("PATH ").quoted(path, length).add(" holds a NUL byte");
        return false;
    }
    if (length == 0) {
        why.add("PATH \"\" is empty: it would name the whole record");
        return false;
    }
    if (path[0] != '/') {
        visit(path, length);
        return true;
    }
    std::size_t size = 0;
    for (std::size_t at = 1; at <= length; ++at) {
        if (at == length || path[at] == '/') {
            visit(scratch, size);
            size = 0;
        } else if (path[at] != '~') {
            scratch[size++] = path[at];
        } else if (at + 1 < length && (path[at + 1] == '0' || path[at + 1] == '1')) {
            scratch[size++] = path[++at] == '0' ? '~' : '/';
        } else {
            why.add("PATH ").quoted(path, length).add(" has a ~ that is neither ~0 nor ~1");
            return false;
        }
    }
    return true;
}

bool same_kind_name(const char *name, std::size_t length, const char *stem)
{
    return std::strlen(stem) == length && std::memcmp(name, stem, length) == 0;
}

// The kind of a KIND's name; false with why where it is none.
bool parse_kind(const RawEntry &entry, Holds &holds, std::uint32_t &index, Text<512> &why)
{
    if (same_kind_name(entry.kind, entry.kind_length, "time")) {
        holds = Holds::time;
        return true;
    }
    if (same_kind_name(entry.kind, entry.kind_length, "status")) {
        holds = Holds::status;
        return true;
    }
    for (std::uint32_t i = 0; i < std::size(kind_ops); ++i) {
        if (same_kind_name(entry.kind, entry.kind_length, kind_ops[i].stem)) {
            holds = Holds::kind;
            index = i;
            return true;
        }
    }
    why.add("unknown KIND ").quoted(entry.kind, entry.kind_length).add(" (a kind: ");
    for (std::size_t i = 0; i < std::size(kind_ops); ++i)
        why.add(i == 0 ? "" : ", ").add(kind_ops[i].stem);
    why.add("; time; status)");
    return false;
}

constexpr char name_warning_head[] = "PATH ";
constexpr char name_warning_middle[] =
    " does not start with \"/\", and so is one member name, \"/\" and all;"
    " for the JSON Pointer write \"/";
constexpr char name_warning_tail[] = "\"";

// The sizes of the block's parts, counted from the raw entries.
struct Sizes {
    std::size_t entries = 0;
    std::size_t tokens = 0;
    std::size_t text = 0;
    bool status = false;
};

// a + b and a * b, held at SIZE_MAX where they would pass it: a map too
// large for this machine's size_t (32 bits on i386) is refused as memory
// exhausted, never laid out in a block of a wrapped size.
constexpr std::size_t size_sum(std::size_t a, std::size_t b)
{
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

constexpr std::size_t size_product(std::size_t a, std::size_t b)
{
    return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b;
}

std::size_t align_up(std::size_t size)
{
    constexpr std::size_t align = alignof(std::max_align_t);
    return size > SIZE_MAX - (align - 1) ? SIZE_MAX : (size + align - 1) & ~(align - 1);
}

// An entry other than `self`, before it in order, whose PATH meets that of
// the node path from `node`'s depth on: its index, none where there is
// none.  The search follows every child that may meet the next token.
std::uint32_t meeting_entry(const qvjson_record_map &map, std::uint32_t node,
                            const std::uint32_t *path, std::size_t depth, std::size_t length,
                            std::uint32_t self)
{
    if (depth == length) {
        const std::uint32_t entry = map.nodes[node].entry;
        return entry != none && entry < self ? entry : none;
    }
    const Node &want = map.nodes[path[depth]];
    const Node &from = map.nodes[node];
    // The child of the same token, and "*" for an index; for "*", every
    // child that is an index, which only a "*" makes the search look at.
    const std::uint32_t same = find_child(map, node, want.token, want.token_length);
    if (same != none) {
        const std::uint32_t found = meeting_entry(map, same, path, depth + 1, length, self);
        if (found != none)
            return found;
    }
    if (want.index && from.star != none) {
        const std::uint32_t found = meeting_entry(map, from.star, path, depth + 1, length, self);
        if (found != none)
            return found;
    }
    if (want.token_length == 1 && want.token[0] == '*') {
        if (!from.index_children)
            return none;
        for (std::uint32_t i = 0; i < from.child_count; ++i) {
            const std::uint32_t child = map.children[from.first_child + i];
            if (!map.nodes[child].index)
                continue;
            const std::uint32_t found = meeting_entry(map, child, path, depth + 1, length, self);
            if (found != none)
                return found;
        }
    }
    return none;
}

// The most nodes that one member may meet at once below node.
std::size_t set_width(const qvjson_record_map &map, std::uint32_t id)
{
    const Node &node = map.nodes[id];
    std::size_t widest = 1;
    std::size_t widest_index = 0;
    for (std::uint32_t i = 0; i < node.child_count; ++i) {
        const std::uint32_t child = map.children[node.first_child + i];
        const std::size_t width = set_width(map, child);
        widest = width > widest ? width : widest;
        if (map.nodes[child].index)
            widest_index = width > widest_index ? width : widest_index;
    }
    if (node.star != none) {
        const std::size_t both = set_width(map, node.star) + widest_index;
        widest = both > widest ? both : widest;
    }
    return widest;
}

}  // namespace

namespace {

// The tokens a PATH has, counted before they are read: one for a member
// name, one for each '/' of a pointer.
std::size_t token_count(const RawEntry &entry)
{
    if (entry.path_length == 0 || entry.path[0] != '/')
        return 1;
    std::size_t tokens = 0;
    for (std::size_t i = 0; i < entry.path_length; ++i)
        tokens += entry.path[i] == '/' ? 1 : 0;
    return tokens;
}

bool warned_name(const RawEntry &entry)
{
    return entry.path_length != 0 && entry.path[0] != '/' &&
           std::memchr(entry.path, '/', entry.path_length) != nullptr;
}

// Whether getECmsg has a message for status that json_ec_status writes as
// it stands: its text, cut as json_ec_status cuts it.
bool status_message(int status, const char *&message, std::size_t &length)
{
    message = getECmsg(status);
    length = cut_length(message);
    if (length == sizeof no_message - 1 && std::memcmp(message, no_message, length) == 0)
        return false;
    return qvrecord::utf8_valid(message, message + length);
}

std::size_t power_of_two_above(std::size_t count)
{
    std::size_t size = 4;
    while (size < 2 * count)
        size *= 2;
    return size;
}

// Builds a map in one block: the sizes counted from the sources first,
// then the block laid out and filled.
class MapBuilder {
  public:
    MapBuilder(const qvjson_map_source *sources, std::size_t count, qvjson_map_error *error)
        : sources_(sources), count_(count), error_(error)
    {
    }
    MapBuilder(const MapBuilder &) = delete;
    MapBuilder &operator=(const MapBuilder &) = delete;
    ~MapBuilder() { std::free(block_); }

    qvjson_record_map *build()
    {
        if (!count() || !allocate() || !fill())
            return nullptr;
        link_children();
        if (!check())
            return nullptr;
        add_statuses();
        qvjson_record_map *const map = map_;
        block_ = nullptr;
        return map;
    }

  private:
    bool refuse(int code, std::size_t source, std::size_t other = 0)
    {
        fail(error_, code, source, why_.data(), other);
        return false;
    }

    bool exhausted()
    {
        why_.clear();
        why_.add("memory exhausted");
        return refuse(QVJSON_MAP_ENOMEM, 0);
    }

    // First pass: each entry's KIND checked, and the sizes counted.
    bool count()
    {
        std::size_t at = 0;
        int code = QVJSON_MAP_OK;
        const bool counted = each_raw_entry(
            sources_, count_, code, at, why_, [this, &code](std::size_t, const RawEntry &entry) {
                Holds holds = Holds::kind;
                std::uint32_t index = 0;
                if (!parse_kind(entry, holds, index, why_)) {
                    code = QVJSON_MAP_BAD_KIND;
                    return false;
                }
                sizes_.status = sizes_.status || holds == Holds::status;
                ++sizes_.entries;
                sizes_.tokens = size_sum(sizes_.tokens, token_count(entry));
                longest_path_ =
                    entry.path_length > longest_path_ ? entry.path_length : longest_path_;
                sizes_.text = size_sum(
                    sizes_.text, size_sum(size_product(2, entry.path_length), entry.kind_length));
                // The NULs, and the warning as a Text<1024> holds it.
                sizes_.text = size_sum(sizes_.text, warned_name(entry) ? 3 + std::size_t{1024} : 3);
                return true;
            });
        if (!counted)
            return refuse(code, at);
        if (sizes_.status) {
            const char *message = nullptr;
            std::size_t length = 0;
            for (int status = status_code_min; status <= status_code_max; ++status) {
                if (status_message(status, message, length)) {
                    ++status_count_;
                    sizes_.text += length + 1;
                }
            }
        }
        return true;
    }

    // The block, laid out: the map, its entries, nodes, statuses, children,
    // the two hash tables, the texts and the scratch of one PATH's token.
    bool allocate()
    {
        const std::size_t nodes = size_sum(sizes_.tokens, 1);
        // The hash table has 2 to 4 slots of 4 bytes a node.
        if (nodes > SIZE_MAX / 8 / sizeof(std::uint32_t))
            return exhausted();
        hash_size_ = power_of_two_above(nodes);
        status_hash_size_ = sizes_.status ? power_of_two_above(status_count_) : 0;
        const std::size_t parts[] = {
            align_up(sizeof(qvjson_record_map)),
            align_up(size_product(sizes_.entries, sizeof(MapEntry))),
            align_up(size_product(nodes, sizeof(Node))),
            align_up(status_count_ * sizeof(StatusText)),
            align_up(nodes * sizeof(std::uint32_t)),
            align_up(hash_size_ * sizeof(std::uint32_t)),
            align_up(status_hash_size_ * sizeof(std::uint32_t)),
            align_up(size_sum(sizes_.text, 1)),
            align_up(size_sum(longest_path_, 1)),
        };
        std::size_t total = 0;
        for (const std::size_t part : parts)
            total = size_sum(total, part);
        if (total == SIZE_MAX)
            return exhausted();
        block_ = static_cast<unsigned char *>(std::malloc(total));
        if (block_ == nullptr)
            return exhausted();
        std::memset(block_, 0, total);
        unsigned char *place = block_;
        const auto next = [&place, &parts](std::size_t part) {
            unsigned char *const here = place;
            place += parts[part];
            return here;
        };
        map_ = reinterpret_cast<qvjson_record_map *>(next(0));
        map_->entries = reinterpret_cast<MapEntry *>(next(1));
        map_->nodes = reinterpret_cast<Node *>(next(2));
        map_->statuses = reinterpret_cast<StatusText *>(next(3));
        map_->children = reinterpret_cast<std::uint32_t *>(next(4));
        map_->hash = reinterpret_cast<std::uint32_t *>(next(5));
        map_->status_hash = reinterpret_cast<std::uint32_t *>(next(6));
        text_ = reinterpret_cast<char *>(next(7));
        scratch_ = reinterpret_cast<char *>(next(8));
        map_->hash_mask = hash_size_ - 1;
        map_->longest_token = SIZE_MAX;  // while the trie is built
        std::memset(map_->hash, 0xFF, hash_size_ * sizeof(std::uint32_t));
        map_->node_count = 1;
        Node &root = map_->nodes[0];
        root.parent = none;
        root.entry = none;
        root.star = none;
        root.token = "";
        return true;
    }

    char *keep(const char *bytes, std::size_t length)
    {
        char *const kept = text_;
        std::memcpy(text_, bytes, length);
        text_[length] = '\0';
        text_ += length + 1;
        return kept;
    }

    // The child of node with the token, added where it has none.
    std::uint32_t child_of(std::uint32_t node, const char *token, std::size_t length)
    {
        const std::uint32_t found = find_child(*map_, node, token, length);
        if (found != none)
            return found;
        const auto child = narrow<std::uint32_t>(map_->node_count++);
        Node &added = map_->nodes[child];
        Node &parent = map_->nodes[node];
        added.token = keep(token, length);
        added.token_length = narrow<std::uint32_t>(length);
        added.parent = node;
        added.entry = none;
        added.star = none;
        added.depth = parent.depth + 1;
        added.index = qvrecord::array_index(token, length, added.index_value);
        std::size_t slot = narrow<std::size_t>(hash_bytes(token, length, node) & map_->hash_mask);
        while (map_->hash[slot] != none)
            slot = (slot + 1) & map_->hash_mask;
        map_->hash[slot] = child;
        if (length == 1 && token[0] == '*')
            parent.star = child;
        parent.child_lengths |= std::uint64_t{1} << (length % 64);
        if (length != 0)
            parent.child_firsts |= std::uint64_t{1} << (static_cast<unsigned char>(token[0]) % 64);
        parent.index_children = parent.index_children || added.index;
        longest_token_ = length > longest_token_ ? length : longest_token_;
        return child;
    }

    // One entry into the trie; false, with the error, where its PATH is
    // malformed or given twice.
    bool add(std::size_t source, const RawEntry &raw, int &code)
    {
        MapEntry &entry = map_->entries[map_->entry_count];
        static_cast<void>(parse_kind(raw, entry.holds, entry.kind_index, why_));
        std::uint32_t node = 0;
        if (!each_token(raw, why_, scratch_, [this, &node](const char *token, std::size_t length) {
                node = child_of(node, token, length);
            })) {
            code = QVJSON_MAP_BAD_PATH;
            return false;
        }
        if (map_->nodes[node].entry != none) {
            why_.add("PATH ").quoted(raw.path, raw.path_length).add(" is given twice");
            code = QVJSON_MAP_TWICE;
            other_ = map_->entries[map_->nodes[node].entry].source;
            return false;
        }
        entry.path = keep(raw.path, raw.path_length);
        entry.path_length = raw.path_length;
        entry.kind = keep(raw.kind, raw.kind_length);
        entry.flags = raw.flags;
        entry.source = source;
        entry.node = node;
        entry.warning = nullptr;
        if (warned_name(raw)) {
            Text<1024> warning;
            warning.add(name_warning_head)
                .quoted(raw.path, raw.path_length)
                .add(name_warning_middle);
            warning.add(raw.path, raw.path_length > 80 ? 80 : raw.path_length)
                .add(name_warning_tail);
            entry.warning = keep(warning.data(), warning.size());
        }
        map_->nodes[node].entry = narrow<std::uint32_t>(map_->entry_count++);
        return true;
    }

    // Second pass: the trie.
    bool fill()
    {
        std::size_t at = 0;
        int code = QVJSON_MAP_OK;
        const bool built = each_raw_entry(sources_, count_, code, at, why_,
                                          [this, &code](std::size_t source, const RawEntry &raw) {
                                              return add(source, raw, code);
                                          });
        map_->longest_token = longest_token_;
        return built || refuse(code, at, other_);
    }

    // The children of each node, in order of their ids, found by counting;
    // and which nodes have a required entry at or below them (children have
    // greater ids than their parents).
    void link_children()
    {
        Node *const nodes = map_->nodes;
        const std::size_t count = map_->node_count;
        for (std::size_t id = 1; id < count; ++id)
            ++nodes[nodes[id].parent].child_count;
        std::uint32_t first = 0;
        for (std::size_t id = 0; id < count; ++id) {
            nodes[id].first_child = first;
            first += nodes[id].child_count;
            nodes[id].child_count = 0;
        }
        for (std::size_t id = 1; id < count; ++id) {
            Node &parent = nodes[nodes[id].parent];
            map_->children[parent.first_child + parent.child_count++] = narrow<std::uint32_t>(id);
        }
        for (std::size_t id = count; id-- > 0;) {
            Node &node = nodes[id];
            node.required_below = node.required_below ||
                                  (node.entry != none &&
                                   (map_->entries[node.entry].flags & QVJSON_FIELD_REQUIRE) != 0);
            if (node.required_below && id != 0)
                nodes[node.parent].required_below = true;
        }
    }

    // The pointer of a member that entry i reaches is at most this long:
    // each "*" an index of up to 20 digits.
    std::size_t pointer_bound(std::size_t i) const
    {
        std::size_t size = 0;
        for (std::uint32_t n = map_->entries[i].node; n != 0; n = map_->nodes[n].parent) {
            const Node &step = map_->nodes[n];
            size += step.token_length == 1 && step.token[0] == '*'
                        ? 21
                        : qvrecord::escaped_size(step.token, step.token_length);
        }
        return size;
    }

    // Each entry against those before it: two PATHs that may reach one
    // member, and a pointer too long to name.
    bool check()
    {
        for (std::size_t i = 0; i < map_->entry_count; ++i) {
            const MapEntry &entry = map_->entries[i];
            why_.clear();
            if (pointer_bound(i) >= pointer_max) {
                why_.add("PATH ").quoted(entry.path, entry.path_length);
                why_.add(" is longer than the pointer of a member may be (4095 bytes)");
                return refuse(QVJSON_MAP_BAD_PATH, entry.source);
            }
            // The walk takes a few frames of stack for each level a PATH
            // goes down.
            if (map_->nodes[entry.node].depth > path_depth_max) {
                why_.add("PATH ").quoted(entry.path, entry.path_length);
                why_.add(" has more than 512 reference tokens");
                return refuse(QVJSON_MAP_BAD_PATH, entry.source);
            }
            std::uint32_t path[pointer_max];
            const std::size_t depth = map_->nodes[entry.node].depth;
            for (std::uint32_t n = entry.node; n != 0; n = map_->nodes[n].parent)
                path[map_->nodes[n].depth - 1] = n;
            const std::uint32_t met =
                meeting_entry(*map_, 0, path, 0, depth, narrow<std::uint32_t>(i));
            if (met != none) {
                const MapEntry &earlier = map_->entries[met];
                why_.add("PATH ")
                    .quoted(entry.path, entry.path_length)
                    .add(" may reach the member that PATH ");
                why_.quoted(earlier.path, earlier.path_length).add(" names");
                return refuse(QVJSON_MAP_MAY_MEET, entry.source, earlier.source);
            }
        }
        if (set_width(*map_, 0) > set_max) {
            why_.clear();
            why_.add(
                "the PATHs with \"*\" and with indices meet too many ways at once (more than 16)");
            return refuse(QVJSON_MAP_MAY_MEET, 0);
        }
        return true;
    }

    // The status messages' table, where an entry is a status.
    void add_statuses()
    {
        if (!sizes_.status)
            return;
        map_->status_mask = status_hash_size_ - 1;
        std::memset(map_->status_hash, 0xFF, status_hash_size_ * sizeof(std::uint32_t));
        const char *message = nullptr;
        std::size_t length = 0;
        for (int status = status_code_min; status <= status_code_max; ++status) {
            if (!status_message(status, message, length) || map_->status_count == status_count_)
                continue;
            if (is_status_text(message, length))
                continue;
            StatusText &added = map_->statuses[map_->status_count];
            added.text = keep(message, length);
            added.length = length;
            std::size_t slot =
                narrow<std::size_t>(hash_bytes(message, length, 0) & map_->status_mask);
            while (map_->status_hash[slot] != none)
                slot = (slot + 1) & map_->status_mask;
            map_->status_hash[slot] = narrow<std::uint32_t>(map_->status_count++);
        }
    }

    bool is_status_text(const char *text, std::size_t length) const
    {
        std::size_t slot = narrow<std::size_t>(hash_bytes(text, length, 0) & map_->status_mask);
        for (; map_->status_hash[slot] != none; slot = (slot + 1) & map_->status_mask) {
            const StatusText &other = map_->statuses[map_->status_hash[slot]];
            if (other.length == length && std::memcmp(other.text, text, length) == 0)
                return true;
        }
        return false;
    }

    const qvjson_map_source *sources_;
    std::size_t count_;
    qvjson_map_error *error_;
    Text<512> why_;
    Sizes sizes_;
    std::size_t longest_path_ = 0;
    std::size_t longest_token_ = 0;
    std::size_t status_count_ = 0;
    std::size_t hash_size_ = 0;
    std::size_t status_hash_size_ = 0;
    std::size_t other_ = 0;
    unsigned char *block_ = nullptr;
    qvjson_record_map *map_ = nullptr;
    char *text_ = nullptr;
    char *scratch_ = nullptr;
};

}  // namespace

qvjson_record_map *qvjson_map_compile(const qvjson_map_source *sources, size_t count,
                                      qvjson_map_error *error)
{
    if (error != nullptr) {
        *error = qvjson_map_error{};
        error->code = QVJSON_MAP_OK;
    }
    if (sources == nullptr && count != 0) {
        fail(error, QVJSON_MAP_EINVAL, 0, "no sources");
        return nullptr;
    }
    MapBuilder builder(sources, count, error);
    return builder.build();
}

void qvjson_map_free(qvjson_record_map *map)
{
    std::free(map);
}

size_t qvjson_map_size(const qvjson_record_map *map)
{
    return map == nullptr ? 0 : map->entry_count;
}

int qvjson_map_entry(const qvjson_record_map *map, size_t i, qvjson_map_entry_info *info)
{
    if (map == nullptr || info == nullptr || i >= map->entry_count)
        return -1;
    const MapEntry &entry = map->entries[i];
    info->path = entry.path;
    info->path_length = entry.path_length;
    info->kind = entry.kind;
    info->flags = entry.flags;
    info->source = entry.source;
    info->warning = entry.warning;
    info->token_count = map->nodes[entry.node].depth;
    return 0;
}

int qvjson_map_token(const qvjson_record_map *map, size_t i, size_t token, const char **text,
                     size_t *length)
{
    if (map == nullptr || text == nullptr || length == nullptr || i >= map->entry_count)
        return -1;
    std::uint32_t node = map->entries[i].node;
    const std::size_t depth = map->nodes[node].depth;
    if (token >= depth)
        return -1;
    for (std::size_t up = depth - 1 - token; up > 0; --up)
        node = map->nodes[node].parent;
    *text = map->nodes[node].token;
    *length = map->nodes[node].token_length;
    return 0;
}

/* ---- The engine ------------------------------------------------------------ */

namespace {

struct Options {
    int mode;
    bool require_all;
    bool strict;
    bool fixed;  // times at `precision` digits
    std::size_t precision;
    std::size_t value_max;
    bool respell;
};

// Below 2^33 s in magnitude (the years 1697 to 2242) a double is finer than
// a microsecond, so the real nearest to a time's seconds and six fraction
// digits reads back, to the nearest microsecond, as that time; beyond, two
// microseconds may share one real.
constexpr double real_exact_limit = QVJSON_REAL_EXACT_LIMIT;

constexpr char not_a_timestamp[] =
    " is not a timestamp text (YYYY-MM-DD HH:MM:SS[.FRACTION] UTC, such as "
    "\"2013-06-01 12:00:00.250 UTC\")";
constexpr char beyond_exact[] =
    " has a fraction, and beyond 8589934592 s (2^33) a JSON real cannot tell one microsecond "
    "from the next";

// A named member's value as the line holds it.
struct Value {
    enum class Type : std::uint8_t { string, integer, real, boolean, null, object, array };
    Type type = Type::null;
    const char *raw = nullptr;  // its JSON text in the line
    std::size_t raw_length = 0;
    const char *text = nullptr;  // a string's value, NUL after it
    std::size_t length = 0;
    bool too_long = false;
    bool big = false;      // a string longer than the walk's own buffer
    bool escaped = false;  // a string with an escape
};

// What became of a named value: a finding, where category is not 0, and
// the JSON text to put in its place, where replace.
struct Verdict {
    int category = 0;
    bool warning = false;
    Text<2048> message;
    // The JSON text the writers write: what replaces the value where
    // replace, what a finding names where has_written.  A status message
    // of 1023 bytes escaped takes at most 6140.
    Text<6400> written;
    bool has_written = false;
    bool replace = false;

    void reset()
    {
        category = 0;
        warning = false;
        message.clear();
        written.clear();
        has_written = false;
        replace = false;
    }
};

// The value as a message shows it.
void show(const Value &value, Text<2048> &into)
{
    switch (value.type) {
    case Value::Type::string: into.quoted(value.text, value.length); return;
    case Value::Type::integer:
    case Value::Type::real:
        if (value.raw_length <= 80) {
            into.add(value.raw, value.raw_length);
        } else {
            into.add(value.raw, 80)
                .add("\xE2\x80\xA6 (")
                .unsigned_number(value.raw_length)
                .add(" bytes)");
        }
        return;
    case Value::Type::boolean: into.add(value.raw, value.raw_length); return;
    case Value::Type::null: into.add("null"); return;
    case Value::Type::object: into.add("an object"); return;
    case Value::Type::array: into.add("an array"); return;
    }
}

// text as a JSON string literal, escaped as jansson writes it.
template <std::size_t capacity>
void json_string_of(const char *text, std::size_t length, Text<capacity> &into)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    into.add('"');
    for (std::size_t i = 0; i < length; ++i) {
        std::size_t run = i;
        while (run < length && static_cast<unsigned char>(text[run]) >= 0x20 && text[run] != '"' &&
               text[run] != '\\')
            ++run;
        if (run != i) {
            into.add(text + i, run - i);
            i = run;
            if (i == length)
                break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': into.add("\\\""); break;
        case '\\': into.add("\\\\"); break;
        case '\b': into.add("\\b"); break;
        case '\f': into.add("\\f"); break;
        case '\n': into.add("\\n"); break;
        case '\r': into.add("\\r"); break;
        case '\t': into.add("\\t"); break;
        default:
            if (c < 0x20) {
                const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4U], hex[c & 0xFU]};
                into.add(escape, sizeof escape);
            } else {
                into.add(static_cast<char>(c));
            }
        }
    }
    into.add('"');
}

// A JSON integer's text as a number within [least, most]: false where it
// lies outside (any number of digits).
bool integer_within(const char *text, std::size_t length, long long least, long long most,
                    long long &value)
{
    const bool negative = text[0] == '-';
    std::size_t at = negative ? 1 : 0;
    const std::uint64_t limit =
        negative ? 0 - static_cast<std::uint64_t>(least) : static_cast<std::uint64_t>(most);
    std::uint64_t magnitude = 0;
    // Up to 18 digits fit the magnitude; only the range is tested then.
    if (length - at <= 18) {
        for (; at < length; ++at)
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[at] - '0');
        if (magnitude > limit)
            return false;
        value =
            negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
        return true;
    }
    for (; at < length; ++at) {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}

// The double of a JSON real's text: by the fast path where it is exact,
// else as jansson reads a real, independent of the locale.  False where it
// lies beyond a double.
bool real_value(const char *text, std::size_t length, double &value)
{
    if (qvrecord::fast_real(text, text + length, value))
        return true;
    json_error_t error{};
    json_t *const number = json_loadb(text, length, JSON_DECODE_ANY, &error);
    if (number == nullptr)
        return false;
    const bool real = json_is_number(number);
    value = json_number_value(number);
    json_decref(number);
    return real;
}

// The number of a text that begins with the prefix of the unknown-value
// form, as strtol reads the rest in base 10 with a 64-bit long, whatever
// the width of long here (the rule of qvhash::read_unknown_form).
struct UnknownForm {
    bool whole = false;
    bool beyond_int = false;
    bool clamped = false;
    std::int64_t number = 0;
};

UnknownForm unknown_form_number(const char *text)
{
    UnknownForm form;
    if (text[0] != unknown_prefix[0] ||
        std::strncmp(text, unknown_prefix, unknown_prefix_length) != 0)
        return form;
    // As strtol reads the rest in base 10, without errno: white space, one
    // sign and digits, the number clamped to 64 bits; nothing read where no
    // digit follows, which is the whole rest only where it is empty.
    const char *const rest = text + unknown_prefix_length;
    char sign = '\0';
    const char *const digits = skip_to_digits(rest, &sign);
    if (!is_digit(*digits)) {
        form.whole = *rest == '\0';
        return form;
    }
    const bool negative = sign == '-';
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t limit = negative ? max + 1 : max;
    std::uint64_t magnitude = 0;
    const char *end = digits;
    for (; is_digit(*end); ++end) {
        const auto digit = static_cast<std::uint64_t>(*end - '0');
        if (magnitude > (limit - digit) / 10) {
            form.clamped = true;
            magnitude = limit;
        } else if (!form.clamped) {
            magnitude = magnitude * 10 + digit;
        }
    }
    form.whole = *end == '\0';
    form.number =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    form.beyond_int = form.clamped || form.number < INT_MIN || form.number > INT_MAX;
    return form;
}

// The time as SECONDS.FRACTION with six digits, {-2, 500000} as "-1.500000".
void seconds_text(const struct timeval &tv, Text<2048> &into)
{
    const bool negative = tv.tv_sec < 0;
    const bool borrowed = negative && tv.tv_usec != 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(tv.tv_sec + (borrowed ? 1 : 0))
                 : static_cast<std::uint64_t>(tv.tv_sec);
    auto fraction =
        static_cast<unsigned long>(borrowed ? microseconds_per_second - tv.tv_usec : tv.tv_usec);
    if (negative)
        into.add('-');
    into.unsigned_number(magnitude).add('.');
    char six[6];
    for (std::size_t i = 6; i > 0; --i) {
        six[i - 1] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    into.add(six, 6);
}

// The fewest fraction digits that hold the microseconds.
std::size_t fraction_digits(long microseconds)
{
    if (microseconds == 0)
        return 0;
    std::size_t digits = 6;
    for (; microseconds % 10 == 0; microseconds /= 10)
        --digits;
    return digits;
}

// The fraction digits of a timestamp text that reads: between its last
// point and " UTC", up to six.
std::size_t fraction_digits(const char *text, std::size_t length)
{
    std::size_t point = length;
    while (point > 0 && text[point - 1] != '.')
        --point;
    if (point == 0)
        return 0;
    const std::size_t digits = length - 4 - point;
    return digits < 6 ? digits : 6;
}

// The year of a time, and whether the writers have a text for it.
bool year_of(std::time_t seconds, std::int64_t &year)
{
    const qvcalendar::DayAndSecond split = qvcalendar::split_seconds(seconds);
    year = qvcalendar::civil_from_days(split.days).year;
    return year >= std::int64_t{INT_MIN} + 1900 && year <= INT_MAX;
}

// A timestamp text (NUL after it) as the reader reads it.
bool read_timestamp(const char *text, std::size_t length, struct timeval &tv)
{
    qvtimestamp::Reading usual;
    if (qvtimestamp::read_usual(text, length, &usual)) {
        if (!fits_time_t(usual.seconds))
            return false;
        tv.tv_sec = narrow<time_t>(usual.seconds);
        tv.tv_usec = usual.microseconds;
        return true;
    }
    return read_general(text, &tv) != nullptr;
}

// A timestamp text that does not read: not a timestamp text, or, where
// time_t has 32 bits, a time beyond it.
void not_a_time(Verdict &verdict, const Value &value)
{
    verdict.message.quoted(value.text, value.length);
    const auto reads = [](const char *text, std::size_t length) {
        struct timeval tv {};
        return read_timestamp(text, length, tv);
    };
    if (qvtimestamp::refused_for_time_t(value.text, value.length, reads)) {
        verdict.category = QVJSON_FINDING_OUT_OF_RANGE;
        verdict.message.add(qvtimestamp::beyond_time_t);
    } else {
        verdict.category = QVJSON_FINDING_NOT_A_TIME;
        verdict.message.add(not_a_timestamp);
    }
}

// value as "%0<width>d" writes it.
void padded(long long value, int width, Text<2048> &into)
{
    Text<32> digits;
    digits.number(value < 0 ? -value : value);
    int size = static_cast<int>(digits.size()) + (value < 0 ? 1 : 0);
    if (value < 0)
        into.add('-');
    for (; size < width; ++size)
        into.add('0');
    into.add(digits.data(), digits.size());
}

constexpr const char *month_names[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

int month_days(int year, int month);
void carried_field(const int (&numbers)[std::size(fields_of_text)], Text<2048> &into);

// Where the calendar fields of a timestamp text lie outside their ranges
// and the reader carries them over: the warning, into `into`; false where
// the fields are the time's own.
bool carry_note(const char *text, std::size_t length, std::time_t seconds, Text<2048> &into)
{
    // The usual text, each field in its range, carries nothing.
    int usual[std::size(fields_of_text)] = {};
    if (length >= 19 && scan_usual_fields(text, usual) != nullptr) {
        const auto [year, month, day, hour, minute, second] = usual;
        if (month >= 1 && month <= 12 && day >= 1 && day <= month_days(year, month) && hour <= 23 &&
            minute <= 59 && second <= 59)
            return false;
    }
    int numbers[std::size(fields_of_text)] = {};
    if (scan_fields(text, numbers) == nullptr)
        return false;
    const auto [year, month, day, hour, minute, second] = numbers;
    const qvcalendar::DayAndSecond split = qvcalendar::split_seconds(seconds);
    const qvcalendar::Civil civil = qvcalendar::civil_from_days(split.days);
    if (civil.year == year && civil.month == static_cast<unsigned>(month) &&
        civil.day == static_cast<unsigned>(day) &&
        split.second / 3600 == static_cast<std::uint32_t>(hour) &&
        split.second / 60 % 60 == static_cast<std::uint32_t>(minute) &&
        split.second % 60 == static_cast<std::uint32_t>(second) && hour >= 0 && minute >= 0 &&
        second >= 0 && month >= 1 && day >= 1)
        return false;
    into.quoted(text, length).add(" says ");
    padded(year, 4, into);
    into.add('-');
    padded(month, 2, into);
    into.add('-');
    padded(day, 2, into);
    into.add(' ');
    padded(hour, 2, into);
    into.add(':');
    padded(minute, 2, into);
    into.add(':');
    padded(second, 2, into);
    into.add(", where the ");
    carried_field(numbers, into);
    char became[timestamp_size];
    const struct timeval whole = {seconds, 0};
    const std::size_t became_length = timestamp_text(&whole, 0, became);
    into.add("; the reader carries it over into ").add(became, became_length);
    return true;
}

// The days of a month (1 to 12) of a year.
int month_days(int year, int month)
{
    constexpr int common_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return common_days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The first field of a reading that lies outside its range, and its range.
void carried_field(const int (&numbers)[std::size(fields_of_text)], Text<2048> &into)
{
    const auto [year, month, day, hour, minute, second] = numbers;
    if (month < 1 || month > 12) {
        into.add("month ").number(month).add(" lies outside 1 to 12");
    } else if (const int days = month_days(year, month); day < 1 || day > days) {
        into.add("day ")
            .number(day)
            .add(" lies outside ")
            .add(month_names[month - 1])
            .add(' ')
            .number(year);
        into.add(" (1 to ").number(days).add(')');
    } else if (hour < 0 || hour > 23) {
        into.add("hour ").number(hour).add(" lies outside 0 to 23");
    } else if (minute < 0 || minute > 59) {
        into.add("minute ").number(minute).add(" lies outside 0 to 59");
    } else {
        into.add("second ").number(second).add(" lies outside 0 to 59");
        if (second == 60)
            into.add(" (the calendar has no leap seconds)");
    }
}

// The text json_ec_status writes for status; false where the message is not
// UTF-8.
bool status_text(int status, const char *&text, std::size_t &length,
                 char (&form)[unknown_form_size])
{
    const char *const message = getECmsg(status);
    length = cut_length(message);
    if (length == sizeof no_message - 1 && std::memcmp(message, no_message, length) == 0) {
        text = unknown_form_text(status, form);
        length = static_cast<std::size_t>(form + sizeof form - text);
        return true;
    }
    text = message;
    return qvrecord::utf8_valid(message, message + length);
}

bool is_status_message(const qvjson_record_map &map, const char *text, std::size_t length)
{
    if (map.status_count == 0)
        return false;
    std::size_t slot = narrow<std::size_t>(hash_bytes(text, length, 0) & map.status_mask);
    for (;;) {
        const std::uint32_t id = map.status_hash[slot];
        if (id == none)
            return false;
        const StatusText &status = map.statuses[id];
        if (status.length == length && std::memcmp(status.text, text, length) == 0)
            return true;
        slot = (slot + 1) & map.status_mask;
    }
}

void finding(Verdict &verdict, int category, const Value &value, const char *why)
{
    verdict.category = category;
    show(value, verdict.message);
    verdict.message.add(why);
}

void not_a_name(Verdict &verdict, const char *stem, const Value &value)
{
    verdict.category = QVJSON_FINDING_NOT_A_NAME;
    verdict.message.quoted(value.text, value.length);
    if (unknown_form_number(value.text).whole) {
        verdict.message.add(" is not a code of ").add(stem);
    } else if (std::strncmp(value.text, unknown_prefix, unknown_prefix_length) == 0) {
        verdict.message.add(" is not an unknown-value form (\"UnknownValue <code>\") of ")
            .add(stem);
    } else {
        verdict.message.add(" is not a name of ").add(stem);
    }
}

// A string's text for the readers: false with the finding where it is no
// string, or holds a NUL.
bool text_for_reader(const Value &value, Verdict &verdict, int nul_category)
{
    if (value.type != Value::Type::string) {
        finding(verdict, QVJSON_FINDING_NOT_A_STRING, value, " is not a string");
        return false;
    }
    // Only an escape makes a NUL: the scanner takes no raw one.
    if (value.escaped && std::memchr(value.text, '\0', value.length) != nullptr) {
        verdict.category = nul_category;
        verdict.message.quoted(value.text, value.length);
        verdict.message.add(" holds a NUL character (\\u0000), where the library's texts end");
        return false;
    }
    return true;
}

// A code within int: false with the finding where the value is none.
bool code_of(const Value &value, Verdict &verdict, int &code)
{
    if (value.type != Value::Type::integer) {
        finding(verdict, QVJSON_FINDING_NOT_A_CODE, value,
                " is not a code (an integer within int)");
        return false;
    }
    long long number = 0;
    if (!integer_within(value.raw, value.raw_length, INT_MIN, INT_MAX, number)) {
        finding(verdict, QVJSON_FINDING_OUT_OF_RANGE, value,
                " is outside the range of int (-2147483648 to 2147483647)");
        return false;
    }
    code = static_cast<int>(number);
    return true;
}

void encode_time(const Value &value, const Options &options, Verdict &verdict)
{
    struct timeval tv {};
    constexpr double least = static_cast<double>(std::numeric_limits<std::time_t>::min());
    static_assert(least < 0, "time_t is signed");
    if (value.type == Value::Type::integer) {
        long long seconds = 0;
        if (!integer_within(value.raw, value.raw_length, std::numeric_limits<std::time_t>::min(),
                            std::numeric_limits<std::time_t>::max(), seconds)) {
            return finding(verdict, QVJSON_FINDING_OUT_OF_RANGE, value,
                           " is outside the range of time_t");
        }
        tv.tv_sec = narrow<std::time_t>(seconds);
    } else if (value.type == Value::Type::real) {
        double seconds = 0;
        if (!real_value(value.raw, value.raw_length, seconds)) {
            return finding(verdict, QVJSON_FINDING_OUT_OF_RANGE, value,
                           " is outside the range of time_t");
        }
        const double whole = std::floor(seconds);
        const double fraction = seconds - whole;
        // time_t's least value, -2^N, is a double exactly, and its greatest
        // rounds to 2^N: the range is from the one to below the other.
        if (!(whole >= least && whole < -least)) {
            return finding(verdict, QVJSON_FINDING_OUT_OF_RANGE, value,
                           " is outside the range of time_t");
        }
        if (fraction != 0 && std::fabs(seconds) >= real_exact_limit)
            return finding(verdict, QVJSON_FINDING_OUT_OF_RANGE, value, beyond_exact);
        tv.tv_sec = static_cast<std::time_t>(whole);
        tv.tv_usec =
            narrow<decltype(tv.tv_usec)>(std::llround(qvrecord::as_double(fraction * 1e6)));
        if (tv.tv_usec == microseconds_per_second) {
            ++tv.tv_sec;
            tv.tv_usec = 0;
        }
        if (fraction != 0) {
            const std::int64_t microseconds =
                std::int64_t{tv.tv_sec} * microseconds_per_second + tv.tv_usec;
            if (qvrecord::seconds_of(microseconds) != seconds) {
                verdict.category = QVJSON_FINDING_INEXACT_REAL;
                verdict.warning = true;
                show(value, verdict.message);
                verdict.message.add(" is not a whole number of microseconds; it is taken as ");
                seconds_text(tv, verdict.message);
            }
        }
    } else {
        return finding(verdict, QVJSON_FINDING_NOT_A_TIME, value,
                       " is not a time in seconds (a JSON number)");
    }
    std::int64_t year = 0;
    if (!year_of(tv.tv_sec, year)) {
        verdict.reset();
        return finding(verdict, QVJSON_FINDING_OUT_OF_RANGE, value,
                       " has no timestamp text: its year lies outside the calendar's range "
                       "(-2147481748 to 2147483647)");
    }
    char stamp[timestamp_size];
    const std::size_t length = timestamp_text(
        &tv, options.fixed ? options.precision : fraction_digits(narrow<long>(tv.tv_usec)), stamp);
    if (year < -999 || year > 9999) {
        verdict.message.clear();
        verdict.category = QVJSON_FINDING_YEAR_UNREADABLE;
        verdict.warning = true;
        show(value, verdict.message);
        verdict.message.add(" gives ").add(stamp, length);
        verdict.message.add(", which does not read back: the reader takes the years -999 to 9999");
    }
    verdict.written.add('"').add(stamp, length).add('"');
    verdict.replace = true;
}

void encode(const MapEntry &entry, const Value &value, const Options &options, Verdict &verdict)
{
    if (entry.holds == Holds::time)
        return encode_time(value, options, verdict);
    int code = 0;
    if (!code_of(value, verdict, code))
        return;
    if (entry.holds == Holds::kind) {
        // The names need no escape (json_plain), nor do unknown-value forms.
        char name[name_buffer_size];
        const std::size_t length = kind_ops[entry.kind_index].text(code, name);
        verdict.written.add('"').add(name, length).add('"');
        verdict.replace = true;
        return;
    }
    const char *text = nullptr;
    std::size_t length = 0;
    char form[unknown_form_size];
    if (!status_text(code, text, length, form)) {
        verdict.category = QVJSON_FINDING_NO_TEXT;
        verdict.message.add("the message of status ").number(code).add(" is not valid UTF-8");
        return;
    }
    json_string_of(text, length, verdict.written);
    verdict.replace = true;
}

void decode(const MapEntry &entry, const Value &value, Verdict &verdict)
{
    if (entry.holds == Holds::status)
        return;  // one way only: left as it is
    if (!text_for_reader(value, verdict,
                         entry.holds == Holds::time ? QVJSON_FINDING_NOT_A_TIME
                                                    : QVJSON_FINDING_NOT_A_NAME))
        return;
    if (entry.holds == Holds::kind) {
        const KindOps &kind = kind_ops[entry.kind_index];
        const Code code = kind.code(value.text, value.length);
        if (code == no_code)
            return not_a_name(verdict, kind.stem, value);
        const UnknownForm form = unknown_form_number(value.text);
        if (form.whole && form.beyond_int) {
            verdict.category = QVJSON_FINDING_LOW_BITS;
            verdict.warning = true;
            verdict.message.quoted(value.text, value.length);
            verdict.message.add(
                ": the number lies outside int; the library keeps the low 32 bits of ");
            verdict.message.number(form.number);
            if (form.clamped)
                verdict.message.add(" (the number as strtol clamps it to long)");
            verdict.message.add(", and reads ").number(code);
        }
        verdict.written.number(code);
        verdict.replace = true;
        return;
    }
    struct timeval tv {};
    if (!read_timestamp(value.text, value.length, tv)) {
        not_a_time(verdict, value);
        return;
    }
    if (carry_note(value.text, value.length, tv.tv_sec, verdict.message)) {
        verdict.category = QVJSON_FINDING_CARRIED_OVER;
        verdict.warning = true;
    }
    if (tv.tv_usec == 0) {
        verdict.written.number(tv.tv_sec);
        verdict.replace = true;
        return;
    }
    const std::int64_t microseconds =
        std::int64_t{tv.tv_sec} * microseconds_per_second + tv.tv_usec;
    if (std::fabs(qvrecord::seconds_of(microseconds)) >= real_exact_limit) {
        verdict.reset();
        verdict.category = QVJSON_FINDING_OUT_OF_RANGE;
        verdict.message.quoted(value.text, value.length).add(beyond_exact);
        return;
    }
    char real[40];
    verdict.written.add(real, qvrecord::shortest_seconds(microseconds, real));
    verdict.replace = true;
}

// What the writers write, which the text is not.
void not_as_written(Verdict &verdict, const Value &value, const char *what, long long number,
                    bool with_number, const char *written, std::size_t written_length)
{
    verdict.category = QVJSON_FINDING_NOT_CANONICAL;
    verdict.message.quoted(value.text, value.length)
        .add(" is not as the writers write it: they write ")
        .add(what);
    if (with_number)
        verdict.message.add(' ').number(number);
    verdict.message.add(" as ").quoted(written, written_length);
    json_string_of(written, written_length, verdict.written);
    verdict.has_written = true;
}

void validate(const qvjson_record_map &map, const MapEntry &entry, const Value &value,
              Verdict &verdict)
{
    const int nul_category = entry.holds == Holds::time     ? QVJSON_FINDING_NOT_A_TIME
                             : entry.holds == Holds::status ? QVJSON_FINDING_NOT_A_STATUS
                                                            : QVJSON_FINDING_NOT_A_NAME;
    if (!text_for_reader(value, verdict, nul_category))
        return;
    if (entry.holds == Holds::kind) {
        const KindOps &kind = kind_ops[entry.kind_index];
        const Code code = kind.code(value.text, value.length);
        if (code == no_code)
            return not_a_name(verdict, kind.stem, value);
        char name[name_buffer_size];
        const std::size_t length = kind.text(static_cast<int>(code), name);
        if (length != value.length || std::memcmp(name, value.text, length) != 0)
            not_as_written(verdict, value, kind.stem, code, true, name, length);
        return;
    }
    if (entry.holds == Holds::time) {
        struct timeval tv {};
        if (!read_timestamp(value.text, value.length, tv)) {
            not_a_time(verdict, value);
            return;
        }
        char stamp[timestamp_size];
        const std::size_t length =
            timestamp_text(&tv, fraction_digits(value.text, value.length), stamp);
        if (length != value.length || std::memcmp(stamp, value.text, length) != 0)
            not_as_written(verdict, value, "the time", 0, false, stamp, length);
        return;
    }
    if (is_status_message(map, value.text, value.length))
        return;
    const UnknownForm form = unknown_form_number(value.text);
    if (!form.whole || form.beyond_int) {
        verdict.category = QVJSON_FINDING_NOT_A_STATUS;
        verdict.message.quoted(value.text, value.length)
            .add(" is neither a status message nor an unknown-value form");
        return;
    }
    const char *text = nullptr;
    std::size_t length = 0;
    char buffer[unknown_form_size];
    if (!status_text(static_cast<int>(form.number), text, length, buffer)) {
        text = unknown_form_text(static_cast<int>(form.number), buffer);
        length = static_cast<std::size_t>(buffer + sizeof buffer - text);
    }
    if (length != value.length || std::memcmp(text, value.text, length) != 0)
        not_as_written(verdict, value, "status", form.number, true, text, length);
}

struct Set {
    std::uint32_t node[set_max];
    std::size_t count = 0;
    void add(std::uint32_t id) { node[count++] = id; }
};

class Walk {
  public:
    Walk(const qvjson_record_map &map, const Options &options, const char *line, std::size_t length,
         qvjson_buffer *out, qvjson_finding_fn on_finding, void *context, unsigned char *matched)
        : map_(map), options_(options), line_(line), end_(line + length), out_(out),
          start_(out == nullptr ? 0 : out->size), copied_(line), on_finding_(on_finding),
          context_(context), matched_(matched)
    {
    }

    // The record, its object at `at`: past it, or nullptr where the walk stopped.
    const char *record(const char *at)
    {
        Set root;
        root.add(0);
        return object(root, at, 0);
    }

    // One value under an entry, for qvjson_record_value.
    const char *one_value(std::uint32_t entry, const char *at)
    {
        Value value;
        const char *const next = scan_named(at, 0, value);
        if (next != nullptr)
            named(entry, value);
        return next;
    }

    void absent_value(std::uint32_t entry)
    {
        if (requiring(entry)) {
            deliver(QVJSON_FINDING_ABSENT, false, entry, pointer_, pointer_length_, nullptr, 0,
                    nullptr, 0, "absent", 0);
        }
    }

    void set_pointer(const char *pointer, std::size_t length)
    {
        length = length < pointer_max ? length : pointer_max;
        std::memcpy(pointer_, pointer, length);
        pointer_length_ = length;
    }

    void put(const char *bytes, std::size_t length)
    {
        if (out_ == nullptr || nomem_ || length == 0)
            return;
        if (out_->capacity - out_->size < length) {
            if (out_->grow == nullptr || out_->grow(out_, length) != 0 ||
                out_->capacity - out_->size < length) {
                nomem_ = true;
                return;
            }
        }
        std::memcpy(out_->data + out_->size, bytes, length);
        out_->size += length;
    }

    // A bad line is no record: the entries it marked matched are not (all
    // of them where it marked no more than newly_matched_ holds).
    void unmatch()
    {
        const std::size_t kept = newly_matched_count_ < std::size(newly_matched_)
                                     ? newly_matched_count_
                                     : std::size(newly_matched_);
        for (std::size_t i = 0; i < kept; ++i)
            matched_[newly_matched_[i]] = 0;
    }

    // The line as it was, in place of what was written of it.
    void rewind_to_line()
    {
        if (out_ == nullptr)
            return;
        out_->size = start_;
        nomem_ = false;
        put(line_, static_cast<std::size_t>(end_ - line_));
    }

    void finish() { put(copied_, static_cast<std::size_t>(end_ - copied_)); }

    void fault(Fault fault, const char *at)
    {
        if (!bad_) {
            bad_ = true;
            fault_ = fault;
            fault_at_ = at;
        }
        stopped_ = true;
    }

    // The bad line's finding.
    void bad_line()
    {
        Text<2048> why;
        why.add(value_only_ ? "not one JSON value: " : "not a record: ");
        const auto offset = static_cast<std::size_t>(fault_at_ - line_);
        describe_fault(fault_, fault_at_, end_, why);
        why.add(" (column ").unsigned_number(offset + 1).add(')');
        delivered_check_ = true;
        deliver(QVJSON_FINDING_BAD_LINE, false, SIZE_MAX, nullptr, 0, nullptr, 0, nullptr, 0,
                why.data(), offset);
    }

    bool bad() const { return bad_; }
    bool duplicate() const { return duplicate_; }
    bool nomem() const { return nomem_; }
    std::size_t members = 0;
    std::size_t findings = 0;
    std::size_t warnings = 0;

  private:
    bool requiring(std::uint32_t entry) const
    {
        return options_.require_all || (map_.entries[entry].flags & QVJSON_FIELD_REQUIRE) != 0;
    }
    bool requiring_node(std::uint32_t node) const
    {
        return options_.require_all || map_.nodes[node].required_below;
    }

    void deliver(int category, bool warning, std::size_t entry, const char *pointer,
                 std::size_t pointer_length, const char *value, std::size_t value_length,
                 const char *written, std::size_t written_length, const char *message,
                 std::size_t offset)
    {
        // Before the first finding of a line, the whole line is checked, so
        // that a bad line reports nothing but its fault.
        if (!delivered_check_) {
            delivered_check_ = true;
            const Scan whole = qvrecord::check_record(line_, end_);
            if (whole.fault != Fault::none && line_ != nullptr && !value_only_) {
                fault(whole.fault, whole.at);
                return;
            }
        }
        if (warning) {
            ++warnings;
        } else {
            ++findings;
        }
        if (on_finding_ == nullptr)
            return;
        qvjson_finding finding{};
        finding.category = category;
        finding.warning = warning ? 1 : 0;
        finding.entry = entry;
        finding.pointer = pointer;
        finding.pointer_length = pointer_length;
        finding.value = value;
        finding.value_length = value_length;
        finding.written = written;
        finding.written_length = written_length;
        finding.message = message;
        finding.message_length = std::strlen(message);
        finding.offset = offset;
        on_finding_(context_, &finding);
    }

  public:
    bool value_only_ = false;

  private:
    // The absent member child (of the member at the pointer) and the
    // required entries below it, each named by its pointer up to the
    // first "*".
    void absent(std::uint32_t child, bool star_is_name)
    {
        const std::size_t saved = pointer_length_;
        append_token(child);
        // Where the parent is an array or neither array nor object, "*" is
        // its elements: the pointer stops before it.
        const Node &node = map_.nodes[child];
        const bool starred = !star_is_name && node.token_length == 1 && node.token[0] == '*';
        absent_below(child, starred ? saved : pointer_length_, starred, true);
        pointer_length_ = saved;
        last_cut_ = SIZE_MAX;
    }

    // The required entries at and below the absent node id, each named by
    // its pointer, cut before the first "*" (cut) where starred; those that
    // share a cut pointer named once.
    void absent_below(std::uint32_t id, std::size_t cut, bool starred, bool top)
    {
        const Node &node = map_.nodes[id];
        if (!top && !starred && !(node.token_length == 1 && node.token[0] == '*')) {
            cut = pointer_length_;
        } else if (!top) {
            starred = true;
        }
        if (node.entry != none && requiring(node.entry) && (!starred || cut != last_cut_)) {
            deliver(QVJSON_FINDING_ABSENT, false, node.entry, pointer_,
                    starred ? cut : pointer_length_, nullptr, 0, nullptr, 0, "absent",
                    static_cast<std::size_t>(copied_ - line_));
            last_cut_ = starred ? cut : SIZE_MAX;
        }
        for (std::uint32_t i = 0; i < node.child_count && !stopped_; ++i) {
            const std::uint32_t below = map_.children[node.first_child + i];
            if (!requiring_node(below))
                continue;
            const std::size_t saved = pointer_length_;
            if (!starred)
                append_token(below);
            absent_below(below, cut, starred, false);
            pointer_length_ = saved;
        }
    }

    void append_token(std::uint32_t id)
    {
        const Node &node = map_.nodes[id];
        if (pointer_length_ + qvrecord::escaped_size(node.token, node.token_length) < pointer_max) {
            pointer_length_ = static_cast<std::size_t>(
                qvrecord::escape_token(node.token, node.token_length, pointer_ + pointer_length_) -
                pointer_);
        }
    }

    void append_key(const char *key, std::size_t length)
    {
        if (pointer_length_ + qvrecord::escaped_size(key, length) < pointer_max) {
            pointer_length_ = static_cast<std::size_t>(
                qvrecord::escape_token(key, length, pointer_ + pointer_length_) - pointer_);
        }
    }

    void append_index(std::uint64_t index)
    {
        Text<32> digits;
        digits.unsigned_number(index);
        if (pointer_length_ + 1 + digits.size() < pointer_max) {
            pointer_[pointer_length_++] = '/';
            std::memcpy(pointer_ + pointer_length_, digits.data(), digits.size());
            pointer_length_ += digits.size();
        }
    }

    // The children of the nodes of a member that is neither object nor
    // array, or an object or array without them: absent where required.
    void absent_children(const Set &set)
    {
        for (std::size_t i = 0; i < set.count && !stopped_; ++i) {
            const Node &node = map_.nodes[set.node[i]];
            for (std::uint32_t c = 0; c < node.child_count && !stopped_; ++c) {
                const std::uint32_t child = map_.children[node.first_child + c];
                if (requiring_node(child))
                    absent(child, false);
            }
        }
    }

    const char *fail(const Scan &scan)
    {
        fault(scan.fault, scan.at);
        return nullptr;
    }

    // A named value at at: its extent and its text, past it.
    // A named string [first, last), quotes included: its text into value_,
    // the start of it where it is too long to convert, nothing where it is
    // too long for value_ (named_big holds it).
    void hold_string(const char *first, const char *last, bool escaped, Value &value)
    {
        value.type = Value::Type::string;
        value.escaped = escaped;
        const auto inner = static_cast<std::size_t>(last - first - 2);
        if (inner > options_.value_max) {
            value.too_long = true;
            const std::size_t held = inner < 256 ? inner : 256;
            std::memcpy(value_, first + 1, held);
            value.text = value_;
            value.length = inner;
            value_held_ = held;
            return;
        }
        if (inner >= sizeof value_) {
            value.big = true;
            return;
        }
        value.length = escaped ? qvrecord::unescape(first + 1, last - 1, value_) : inner;
        if (!escaped)
            std::memcpy(value_, first + 1, inner);
        value_[value.length] = '\0';
        value.text = value_;
        value_held_ = value.length;
    }

    const char *scan_named(const char *at, std::size_t depth, Value &value)
    {
        value.raw = at;
        bool escaped = false;
        bool integer = false;
        Scan scan{at, Fault::none};
        const char c = *at;
        if (c == '"') {
            scan = qvrecord::scan_string(at, end_, escaped);
            if (scan.fault != Fault::none)
                return fail(scan);
            hold_string(at, scan.at, escaped, value);
        } else if (c == '-' || qvrecord::is_digit(c)) {
            scan = qvrecord::scan_number(at, end_, integer);
            if (scan.fault != Fault::none)
                return fail(scan);
            value.type = integer ? Value::Type::integer : Value::Type::real;
            value.too_long = static_cast<std::size_t>(scan.at - at) > options_.value_max;
        } else if (c == 't' || c == 'f' || c == 'n') {
            scan = qvrecord::scan_literal(at, end_);
            if (scan.fault != Fault::none)
                return fail(scan);
            value.type = c == 'n' ? Value::Type::null : Value::Type::boolean;
        } else if (c == '{' || c == '[') {
            scan = qvrecord::skip_value(at, end_, depth);
            if (scan.fault != Fault::none)
                return fail(scan);
            value.type = c == '{' ? Value::Type::object : Value::Type::array;
        } else {
            return fail({at, c == '\0' ? Fault::nul : Fault::unexpected});
        }
        value.raw_length = static_cast<std::size_t>(scan.at - at);
        return scan.at;
    }

    // An escaped key longer than key_ into key_, through a frame of its
    // own: its length, SIZE_MAX where it is longer than key_, and so than
    // any token (a token's pointer is shorter than pointer_max), and where
    // its text, escaped six bytes a character at most, cannot be one.
    [[gnu::noinline]] std::size_t unescape_long_key(const char *first, const char *last)
    {
        char unescaped[6 * pointer_max];
        if (static_cast<std::size_t>(last - first) > sizeof unescaped)
            return SIZE_MAX;
        const std::size_t length = qvrecord::unescape(first, last, unescaped);
        if (length > sizeof key_)
            return SIZE_MAX;
        std::memcpy(key_, unescaped, length);
        return length;
    }

    // A named string too long for value_, held in a frame of its own, so
    // that only such a value takes its stack.
    [[gnu::noinline]] void named_big(std::uint32_t entry_index, Value value)
    {
        char big[value_limit + 1];
        const char *const first = value.raw + 1;
        const char *const last = value.raw + value.raw_length - 1;
        value.length = value.escaped ? qvrecord::unescape(first, last, big)
                                     : static_cast<std::size_t>(last - first);
        if (!value.escaped)
            std::memcpy(big, first, value.length);
        big[value.length] = '\0';
        value.text = big;
        value.big = false;
        value_held_ = value.length;
        named(entry_index, value);
    }

    void too_long_value(std::uint32_t entry_index, const Value &value, std::size_t offset)
    {
        Text<2048> why;
        if (value.type == Value::Type::string) {
            why.quoted(value.text, value_held_, value.length);
        } else {
            show(value, why);
        }
        why.add(" is longer than a named value may be (")
            .unsigned_number(options_.value_max)
            .add(" bytes)");
        deliver(QVJSON_FINDING_TOO_LONG, false, entry_index, pointer_, pointer_length_, value.raw,
                value.raw_length, nullptr, 0, why.data(), offset);
    }

    // The finding of the verdict; with --strict, a warning refuses the
    // member.
    void deliver_verdict(std::uint32_t entry_index, const Value &value, std::size_t offset)
    {
        bool warning = verdict_.warning;
        if (warning && options_.strict) {
            warning = false;
            verdict_.replace = false;
            verdict_.message.add(" (refused with --strict)");
        }
        const bool give_written = verdict_.has_written || (warning && verdict_.replace);
        const Text<6400> &written = verdict_.written;
        deliver(verdict_.category, warning, entry_index, pointer_, pointer_length_, value.raw,
                value.raw_length, give_written ? written.data() : nullptr,
                give_written ? written.size() : 0, verdict_.message.data(), offset);
    }

  public:
    // A named value: converted or checked, its findings delivered.
    void named(std::uint32_t entry_index, const Value &value)
    {
        if (value.big)
            return named_big(entry_index, value);
        if (matched_ != nullptr && matched_[entry_index] == 0) {
            matched_[entry_index] = 1;
            if (newly_matched_count_ < std::size(newly_matched_))
                newly_matched_[newly_matched_count_] = entry_index;
            ++newly_matched_count_;
        }
        const MapEntry &entry = map_.entries[entry_index];
        const auto offset = static_cast<std::size_t>(value.raw - line_);
        if (value.type == Value::Type::null) {
            if (requiring(entry_index)) {
                deliver(QVJSON_FINDING_NULL, false, entry_index, pointer_, pointer_length_,
                        value.raw, value.raw_length, nullptr, 0, "null", offset);
            }
            return;
        }
        ++members;
        if (value.too_long)
            return too_long_value(entry_index, value, offset);
        verdict_.reset();
        if (options_.mode == QVJSON_RECORD_ENCODE) {
            encode(entry, value, options_, verdict_);
        } else if (options_.mode == QVJSON_RECORD_DECODE) {
            decode(entry, value, verdict_);
        } else {
            validate(map_, entry, value, verdict_);
        }
        if (verdict_.category != 0) {
            deliver_verdict(entry_index, value, offset);
            if (stopped_)
                return;
        }
        if (verdict_.replace && options_.mode != QVJSON_RECORD_VALIDATE) {
            if (value_only_) {
                put(verdict_.written.data(), verdict_.written.size());
            } else {
                put(copied_, static_cast<std::size_t>(value.raw - copied_));
                put(verdict_.written.data(), verdict_.written.size());
                copied_ = value.raw + value.raw_length;
            }
        }
    }

  private:
    // A value at at (not white space) that the nodes of set reach.
    const char *value(const Set &set, const char *at, std::size_t depth)
    {
        std::uint32_t entry = none;
        Set below;
        for (std::size_t i = 0; i < set.count; ++i) {
            const Node &node = map_.nodes[set.node[i]];
            if (node.entry != none)
                entry = node.entry;
            if (node.child_count != 0)
                below.add(set.node[i]);
        }
        if (entry != none) {
            Value named_value;
            const char *const next = scan_named(at, depth, named_value);
            if (next == nullptr)
                return nullptr;
            named(entry, named_value);
            if (stopped_)
                return nullptr;
            if (below.count == 0)
                return next;
            if (*at == '{')
                return object(below, at, depth);
            if (*at == '[')
                return array(below, at, depth);
            absent_children(below);
            return stopped_ ? nullptr : next;
        }
        if (*at == '{')
            return object(below, at, depth);
        if (*at == '[')
            return array(below, at, depth);
        const Scan scan = qvrecord::skip_scalar(at, end_);
        if (scan.fault != Fault::none)
            return fail(scan);
        absent_children(below);
        return stopped_ ? nullptr : scan.at;
    }

    // The name of a member at at and its colon: the name (unescaped into
    // key_ where it has an escape, length SIZE_MAX where it is longer than
    // any token), and where its value starts; nullptr where the walk stops.
    const char *member_name(const char *at, const char *&name, std::size_t &length)
    {
        if (at >= end_)
            return fail({at, Fault::end});
        if (*at != '"')
            return fail({at, qvrecord::unexpected_at(at)});
        bool escaped = false;
        const Scan key = qvrecord::scan_string(at, end_, escaped);
        if (key.fault != Fault::none)
            return fail(key);
        name = at + 1;
        length = static_cast<std::size_t>(key.at - at - 2);
        if (escaped) {
            length = length <= sizeof key_ ? qvrecord::unescape(name, key.at - 1, key_)
                                           : unescape_long_key(name, key.at - 1);
            name = key_;
        }
        at = qvrecord::skip_space(key.at, end_);
        if (at >= end_)
            return fail({at, Fault::end});
        if (*at != ':')
            return fail({at, qvrecord::unexpected_at(at)});
        at = qvrecord::skip_space(at + 1, end_);
        return at < end_ ? at : fail({at, Fault::end});
    }

    // The children of set that a member name reaches, each marked seen in
    // the open object.
    void children_named(const Set &set, const char *name, std::size_t length, Set &next)
    {
        if (length == SIZE_MAX)
            return;
        for (std::size_t i = 0; i < set.count; ++i) {
            const std::uint32_t child = find_child(map_, set.node[i], name, length);
            if (child == none)
                continue;
            next.add(child);
            if (seen_count_ == seen_max) {
                overflow_ = true;
                duplicate_ = true;
            } else {
                seen_[seen_count_++] = child;
            }
        }
    }

    // The children of set that element `index` of an array reaches.
    void children_at(const Set &set, std::uint64_t index, Set &next) const
    {
        for (std::size_t i = 0; i < set.count; ++i) {
            const Node &node = map_.nodes[set.node[i]];
            if (node.star != none)
                next.add(node.star);
            if (node.index_children) {
                Text<32> digits;
                digits.unsigned_number(index);
                const std::uint32_t child =
                    find_child(map_, set.node[i], digits.data(), digits.size());
                if (child != none)
                    next.add(child);
            }
        }
    }

    // A member's or element's value at at, which the nodes of next reach
    // (skipped where none), its pointer's length before it `saved`.
    const char *inner_value(const Set &next, const char *at, std::size_t depth, std::size_t saved)
    {
        if (next.count == 0) {
            pointer_length_ = saved;
            const Scan skipped = qvrecord::skip_any(at, end_, depth);
            return skipped.fault == Fault::none ? skipped.at : fail(skipped);
        }
        at = value(next, at, depth);
        pointer_length_ = saved;
        return at;
    }

    // After a member or an element: past the comma and white space before
    // the next, or past the closing character with `closed`.
    const char *after_inner(const char *at, char closing, bool &closed)
    {
        at = qvrecord::skip_space(at, end_);
        if (at >= end_)
            return fail({at, Fault::end});
        closed = *at == closing;
        if (closed)
            return at + 1;
        if (*at != ',')
            return fail({at, qvrecord::unexpected_at(at)});
        return qvrecord::skip_space(at + 1, end_);
    }

    const char *object(const Set &set, const char *at, std::size_t depth)
    {
        if (depth + 1 > qvrecord::max_depth)
            return fail({at, Fault::depth});
        at = qvrecord::skip_space(at + 1, end_);
        const std::size_t frame = seen_count_;
        bool closed = at < end_ && *at == '}';
        if (closed)
            ++at;
        while (!closed) {
            const char *name = nullptr;
            std::size_t length = 0;
            at = member_name(at, name, length);
            if (at == nullptr)
                return nullptr;
            Set next;
            children_named(set, name, length, next);
            const std::size_t saved = pointer_length_;
            if (next.count != 0)
                append_key(name, length);
            at = inner_value(next, at, depth + 1, saved);
            if (at == nullptr || (at = after_inner(at, '}', closed)) == nullptr)
                return nullptr;
        }
        close_object(set, frame);
        seen_count_ = frame;
        return stopped_ ? nullptr : at;
    }

    // The seen children of an open object, sorted: few named members an
    // object, as a rule, and so by insertion.
    static void sort_seen(std::uint32_t *first, const std::uint32_t *last)
    {
        for (std::uint32_t *i = first + 1; i < last; ++i) {
            const std::uint32_t id = *i;
            std::uint32_t *j = i;
            for (; j > first && *(j - 1) > id; --j)
                *j = *(j - 1);
            *j = id;
        }
    }

    static bool seen_among(const std::uint32_t *first, const std::uint32_t *last,
                           std::uint32_t child)
    {
        const std::uint32_t *low = first;
        const std::uint32_t *high = last;
        while (low < high) {
            const std::uint32_t *middle = low + (high - low) / 2;
            if (*middle < child) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low != last && *low == child;
    }

    void duplicate_found(std::uint32_t child)
    {
        duplicate_ = true;
        const std::size_t saved = pointer_length_;
        append_token(child);
        const Node &node = map_.nodes[child];
        Text<2048> why;
        why.add("the member name ").quoted(node.token, node.token_length);
        why.add(" is given more than once in its object: the record is written as it was");
        deliver(QVJSON_FINDING_DUPLICATE, false, node.entry != none ? node.entry : SIZE_MAX,
                pointer_, pointer_length_, nullptr, 0, nullptr, 0, why.data(), 0);
        pointer_length_ = saved;
    }

    // The end of an object: its named members given twice, and the required
    // ones it lacks.
    void close_object(const Set &set, std::size_t frame)
    {
        std::uint32_t *const first = seen_ + frame;
        std::uint32_t *const last = seen_ + seen_count_;
        sort_seen(first, last);
        for (std::uint32_t *i = first + 1; i < last && !stopped_; ++i) {
            if (*i == *(i - 1) && (i + 1 == last || *(i + 1) != *i))
                duplicate_found(*i);
        }
        if (overflow_ && !overflow_reported_) {
            overflow_reported_ = true;
            deliver(QVJSON_FINDING_TOO_LONG, false, SIZE_MAX, pointer_, pointer_length_, nullptr, 0,
                    nullptr, 0,
                    "more named members in the open objects than the engine holds (1024): the "
                    "record is written as it was",
                    0);
        }
        for (std::size_t s = 0; s < set.count && !stopped_; ++s) {
            const Node &node = map_.nodes[set.node[s]];
            for (std::uint32_t c = 0; c < node.child_count && !stopped_; ++c) {
                const std::uint32_t child = map_.children[node.first_child + c];
                if (requiring_node(child) && !seen_among(first, last, child))
                    absent(child, true);
            }
        }
    }

    // The end of an array of count elements: the required children of set
    // it lacks, an index past its end or a name, which no array has.
    void close_array(const Set &set, std::uint64_t count)
    {
        for (std::size_t s = 0; s < set.count && !stopped_; ++s) {
            const Node &node = map_.nodes[set.node[s]];
            for (std::uint32_t c = 0; c < node.child_count && !stopped_; ++c) {
                const std::uint32_t child = map_.children[node.first_child + c];
                const Node &below = map_.nodes[child];
                const bool present =
                    child == node.star || (below.index && below.index_value < count);
                if (requiring_node(child) && !present)
                    absent(child, false);
            }
        }
    }

    const char *array(const Set &set, const char *at, std::size_t depth)
    {
        if (depth + 1 > qvrecord::max_depth)
            return fail({at, Fault::depth});
        at = qvrecord::skip_space(at + 1, end_);
        std::uint64_t count = 0;
        bool closed = at < end_ && *at == ']';
        if (closed)
            ++at;
        while (!closed) {
            if (at >= end_)
                return fail({at, Fault::end});
            Set next;
            children_at(set, count, next);
            const std::size_t saved = pointer_length_;
            if (next.count != 0)
                append_index(count);
            at = inner_value(next, at, depth + 1, saved);
            ++count;
            if (at == nullptr || (at = after_inner(at, ']', closed)) == nullptr)
                return nullptr;
        }
        close_array(set, count);
        return stopped_ ? nullptr : at;
    }

    const qvjson_record_map &map_;
    const Options &options_;
    const char *line_;
    const char *end_;
    qvjson_buffer *out_;
    std::size_t start_;
    const char *copied_;
    qvjson_finding_fn on_finding_;
    void *context_;
    unsigned char *matched_;
    bool bad_ = false;
    bool stopped_ = false;
    bool duplicate_ = false;
    bool overflow_ = false;
    bool overflow_reported_ = false;
    bool nomem_ = false;
    bool delivered_check_ = false;
    Fault fault_ = Fault::none;
    const char *fault_at_ = nullptr;
    std::size_t last_cut_ = SIZE_MAX;
    std::uint32_t newly_matched_[64];
    std::size_t newly_matched_count_ = 0;
    std::size_t value_held_ = 0;
    std::size_t pointer_length_ = 0;
    std::size_t seen_count_ = 0;
    char pointer_[pointer_max];
    std::uint32_t seen_[seen_max];
    char key_[pointer_max];
    Verdict verdict_;
    char value_[1024];
};

bool read_options(const qvjson_record_options *given, Options &options)
{
    if (given == nullptr || given->mode < QVJSON_RECORD_ENCODE ||
        given->mode > QVJSON_RECORD_VALIDATE)
        return false;
    options.mode = given->mode;
    options.require_all = (given->flags & QVJSON_RECORD_REQUIRE) != 0;
    options.strict = (given->flags & QVJSON_RECORD_STRICT) != 0;
    options.fixed = (given->flags & QVJSON_RECORD_PRECISION) != 0;
    options.precision = given->precision < 6 ? given->precision : 6;
    options.value_max =
        given->value_max == 0 || given->value_max > value_limit ? value_limit : given->value_max;
    options.respell = (given->flags & QVJSON_RECORD_RESPELL) != 0;
    return true;
}

bool blank(const char *line, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const char c = line[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v')
            return false;
    }
    return true;
}

// The record's text as 1.2 wrote it: jansson's compact text, in place of
// out[start, size); left as it is where jansson does not read it.
int respell(qvjson_buffer *out, std::size_t start)
{
    json_error_t error{};
    json_t *const record = json_loadb(out->data + start, out->size - start,
                                      JSON_REJECT_DUPLICATES | JSON_ALLOW_NUL, &error);
    if (record == nullptr)
        return 0;
    const std::size_t end = out->size;
    struct Into {
        qvjson_buffer *out;
        bool failed;
    } into{out, false};
    const auto append = [](const char *part, std::size_t size, void *data) -> int {
        auto &target = *static_cast<Into *>(data);
        qvjson_buffer *const buffer = target.out;
        if (buffer->capacity - buffer->size < size &&
            (buffer->grow == nullptr || buffer->grow(buffer, size) != 0 ||
             buffer->capacity - buffer->size < size)) {
            target.failed = true;
            return -1;
        }
        std::memcpy(buffer->data + buffer->size, part, size);
        buffer->size += size;
        return 0;
    };
    const int dumped =
        json_dump_callback(record, append, &into, JSON_COMPACT | JSON_PRESERVE_ORDER);
    json_decref(record);
    if (dumped != 0 || into.failed) {
        out->size = end;
        return -1;
    }
    std::memmove(out->data + start, out->data + end, out->size - end);
    out->size = start + (out->size - end);
    return 0;
}

void add_stats(qvjson_record_stats *stats, const Walk &walk, bool record, bool bad)
{
    if (stats == nullptr)
        return;
    stats->records += record ? 1 : 0;
    stats->bad_lines += bad ? 1 : 0;
    stats->members += walk.members;
    stats->findings += walk.findings;
    stats->warnings += walk.warnings;
    stats->failed += record && walk.findings != 0 ? 1 : 0;
}

}  // namespace

namespace {

// The record of a line that is not blank walked, its faults kept.
void walk_line(Walk &walk, const char *line, const char *end)
{
    const char *const at = qvrecord::skip_space(line, end);
    if (at >= end || *at != '{') {
        walk.fault(at < end && *at == '\0' ? Fault::nul : Fault::not_object, at);
        return;
    }
    const char *const past = walk.record(at);
    if (past == nullptr)
        return;
    const char *const rest = qvrecord::skip_space(past, end);
    if (rest != end)
        walk.fault(*rest == '\0' ? Fault::nul : Fault::trailing, rest);
}

// The line's output made whole (the rest of the line, or the line as it
// was), its counts added: the verdict of qvjson_record.
int finish_line(Walk &walk, const Options &read, qvjson_buffer *out, std::size_t start,
                qvjson_record_stats *stats)
{
    if (walk.nomem())
        return QVJSON_RECORD_ENOMEM;
    if (walk.bad()) {
        walk.members = 0;
        walk.findings = 0;
        walk.warnings = 0;
        walk.rewind_to_line();
        walk.unmatch();
        walk.bad_line();
        walk.findings = 0;  // a bad line counts as one, not as a finding
        add_stats(stats, walk, false, true);
        return walk.nomem() ? QVJSON_RECORD_ENOMEM : QVJSON_RECORD_BAD;
    }
    if (walk.duplicate()) {
        walk.rewind_to_line();
    } else {
        walk.finish();
        if (read.respell && out != nullptr && !walk.nomem() && respell(out, start) != 0)
            return QVJSON_RECORD_ENOMEM;
    }
    if (walk.nomem())
        return QVJSON_RECORD_ENOMEM;
    add_stats(stats, walk, true, false);
    if (walk.duplicate())
        return QVJSON_RECORD_BAD;
    return walk.findings != 0 ? QVJSON_RECORD_FINDINGS : QVJSON_RECORD_OK;
}

}  // namespace

const char *qvjson_category_name(int category)
{
    static constexpr const char *names[] = {
        nullptr,        "bad-line",      "too-long",        "duplicate",    "absent",
        "null",         "not-a-code",    "not-a-string",    "not-a-name",   "not-a-time",
        "not-a-status", "not-canonical", "out-of-range",    "no-text",      "unmatched",
        "low-bits",     "carried-over",  "year-unreadable", "inexact-real",
    };
    static_assert(std::size(names) == QVJSON_FINDING_INEXACT_REAL + 1, "a name for each category");
    if (category <= 0 || static_cast<std::size_t>(category) >= std::size(names))
        return nullptr;
    return names[category];
}

int qvjson_record(const qvjson_record_map *map, const qvjson_record_options *options,
                  const char *line, size_t length, qvjson_buffer *out, qvjson_finding_fn on_finding,
                  void *context, unsigned char *matched, qvjson_record_stats *stats)
{
    Options read{};
    if (map == nullptr || (line == nullptr && length != 0) || !read_options(options, read) ||
        (out == nullptr && read.mode != QVJSON_RECORD_VALIDATE))
        return QVJSON_RECORD_EINVAL;
    if (line == nullptr)
        line = "";
    if (stats != nullptr)
        ++stats->lines;
    if (read.mode == QVJSON_RECORD_VALIDATE)
        out = nullptr;
    Walk walk(*map, read, line, length, out, on_finding, context, matched);
    if (blank(line, length)) {
        walk.finish();
        return walk.nomem() ? QVJSON_RECORD_ENOMEM : QVJSON_RECORD_OK;
    }
    const std::size_t start = out == nullptr ? 0 : out->size;
    walk_line(walk, line, line + length);
    const int verdict = finish_line(walk, read, out, start, stats);
    if (verdict == QVJSON_RECORD_ENOMEM)
        out->size = start;
    return verdict;
}

int qvjson_record_value(const qvjson_record_map *map, size_t entry,
                        const qvjson_record_options *options, const char *pointer,
                        size_t pointer_length, const char *text, size_t length, qvjson_buffer *out,
                        qvjson_finding_fn on_finding, void *context, qvjson_record_stats *stats)
{
    Options read{};
    if (map == nullptr || entry >= map->entry_count || !read_options(options, read) ||
        (pointer == nullptr && pointer_length != 0) ||
        (out == nullptr && read.mode != QVJSON_RECORD_VALIDATE))
        return QVJSON_RECORD_EINVAL;
    if (read.mode == QVJSON_RECORD_VALIDATE)
        out = nullptr;
    const char *const line = text == nullptr ? "" : text;
    Walk walk(*map, read, line, text == nullptr ? 0 : length, out, on_finding, context, nullptr);
    walk.value_only_ = true;
    walk.set_pointer(pointer == nullptr ? "" : pointer, pointer_length);
    const std::size_t start = out == nullptr ? 0 : out->size;
    if (text == nullptr) {
        walk.absent_value(narrow<std::uint32_t>(entry));
        add_stats(stats, walk, false, false);
        return walk.findings != 0 ? QVJSON_RECORD_FINDINGS : QVJSON_RECORD_OK;
    }
    const char *const end = text + length;
    const char *const at = qvrecord::skip_space(text, end);
    Scan whole = at < end ? qvrecord::skip_value(at, end, 0) : Scan{at, Fault::end};
    if (whole.fault == Fault::none && qvrecord::skip_space(whole.at, end) != end)
        whole = {qvrecord::skip_space(whole.at, end), Fault::trailing};
    if (whole.fault != Fault::none) {
        walk.fault(whole.fault, whole.at);
        walk.bad_line();
        walk.findings = 0;
        add_stats(stats, walk, false, true);
        return QVJSON_RECORD_BAD;
    }
    static_cast<void>(walk.one_value(narrow<std::uint32_t>(entry), at));
    if (walk.nomem()) {
        out->size = start;
        return QVJSON_RECORD_ENOMEM;
    }
    add_stats(stats, walk, false, false);
    return walk.findings != 0 ? QVJSON_RECORD_FINDINGS : QVJSON_RECORD_OK;
}

int qvjson_record_too_long(const char *start, size_t held, size_t length, size_t line_max,
                           qvjson_finding_fn on_finding, void *context, qvjson_record_stats *stats)
{
    if (start == nullptr && held != 0)
        return QVJSON_RECORD_EINVAL;
    if (stats != nullptr) {
        ++stats->lines;
        ++stats->bad_lines;
    }
    if (on_finding != nullptr) {
        Text<2048> why;
        why.quoted(start == nullptr ? "" : start, held < 256 ? held : 256, length);
        why.add(" is longer than a record may be (").unsigned_number(line_max).add(" bytes)");
        qvjson_finding finding{};
        finding.category = QVJSON_FINDING_TOO_LONG;
        finding.entry = SIZE_MAX;
        finding.message = why.data();
        finding.message_length = why.size();
        on_finding(context, &finding);
    }
    return QVJSON_RECORD_BAD;
}
