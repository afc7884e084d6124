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
#include "qvtimestamp.hpp"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    if (position < fraction_digits_max)
        microseconds *= lpower(10, static_cast<std::uint16_t>(fraction_digits_max - position));
    return {static_cast<std::size_t>(end - text), microseconds};
}

// The reading of any text: sscanf's fields, the fraction, the suffix and the
// day count of the fields, carried as timegm carries them.  *tv is {0, 0}
// on failure.  Out of line, so that its stack-protected frame is set up
// only for the texts that the usual path declines.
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
    tv->tv_sec = (qvcalendar::days_to_month(year, month) + day - 1) * seconds_per_day +
                 std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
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
json_t *json_timeval(const struct timeval *tv, size_t precision)
{
    if (tv == nullptr)
        return nullptr;
    const qvcalendar::DayAndSecond split = qvcalendar::split_seconds(tv->tv_sec);
    const std::uint32_t second_of_day = split.second;
    const qvcalendar::Civil civil = qvcalendar::civil_from_days(split.days);
    // gmtime_r refuses a year whose tm_year does not fit in an int, and the
    // year is printed as an int.
    if (civil.year < std::int64_t{INT_MIN} + 1900 || civil.year > INT_MAX)
        return nullptr;
    if (tv->tv_usec < 0 || tv->tv_usec >= microseconds_per_second)
        return nullptr;

    char buffer[64];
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
    std::memcpy(out, " UTC", 4);
    out += 4;
    return ascii_string(buffer, static_cast<std::size_t>(out - buffer));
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
        tv->tv_sec = usual.seconds;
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
        return usual.seconds;
    return read_general_seconds(text);
}
