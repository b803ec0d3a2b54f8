/* The C calling convention of every export of libyeb_proc and libyeb_fis.
 *
 * A library exports one C function returning its table of {decorated name, thunk}.
 * A thunk takes its arguments as an array of yeb_arg and never lets an exception out.
 * Strings travel as pointers to a caller-owned std::string (each side frees what it
 * allocates); groups, queues and classes as pointers to the caller's object. */
#ifndef YEB_PLATFORM_EXPORTS_ABI_H
#define YEB_PLATFORM_EXPORTS_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum yeb_arg_kind {
    YEB_ARG_OMITTED = 0, /* an omitted optional value or reference */
    YEB_ARG_INT = 1,     /* SHORT, LONG, BYTE: in i */
    YEB_ARG_REAL = 2,    /* REAL: in d */
    YEB_ARG_STRING = 3,  /* STRING, CSTRING, untyped: p is a std::string* */
    YEB_ARG_OBJECT = 4,  /* group, queue, class, FILE: p is the object */
    YEB_ARG_VOID = 5     /* result of a procedure without a result */
};

typedef struct yeb_arg {
    int32_t kind;
    int32_t reserved;
    int64_t i;
    double d;
    void* p;
} yeb_arg;

/* Thunk results. */
enum yeb_call_status {
    YEB_CALL_OK = 0,
    YEB_CALL_BAD_ARGS = 1, /* wrong count or kind of arguments: nothing was called */
    YEB_CALL_FAILED = 2    /* the procedure raised; reported, default result returned */
};

typedef int32_t (*yeb_thunk)(yeb_arg* args, int32_t nargs, yeb_arg* result);

typedef struct yeb_export {
    const char* name;   /* exact decorated (or plain) export name */
    const char* params; /* parameter codes, e.g. "RSCRSC" */
    const char* result; /* "", "S", "L", "UC", "D", "SB", "SC" */
    yeb_thunk thunk;
} yeb_export;

typedef const yeb_export* (*yeb_export_table_fn)(size_t* count);

#ifdef __cplusplus
}
#endif

#endif
