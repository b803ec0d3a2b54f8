/* The legacy fiscal driver library's entry points, bound by name (dlsym). A text travels
 * as a pair: its width (a SHORT fixed by the entry point, the NUL included) and the
 * address of a NUL-ended windows-1250 buffer of that width. Answers: 0 = accepted, any
 * other value is the driver's refusal code. */
#ifndef YEB_FP_DRIVER_H
#define YEB_FP_DRIVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t FP_GETSTATUS_t(uint32_t* status);
typedef uint8_t FP_LOGIN_t(int16_t w_station, const char* station, int16_t w_operator,
                           const char* op);
typedef uint8_t FP_OPENRECEIPT_t(int16_t w1, const char* t1, int16_t w2, const char* t2, int16_t w3,
                                 const char* t3);
typedef uint8_t FP_OPENRECEIPTNUM_t(int16_t w_text, const char* text);
typedef uint8_t FP_ADDTORECEIPT_t(int16_t w_name, const char* name, int16_t w_quantity,
                                  const char* quantity, int16_t w_unit, const char* unit,
                                  int16_t w_price, const char* price, int16_t w_vat,
                                  const char* vat, int16_t w_value, const char* value);
typedef uint8_t FP_ADDPAYMENT_t(int16_t form, int16_t w_amount, const char* amount, int16_t w_text,
                                const char* text);
typedef uint8_t FP_ADDPACK_t(int16_t number1, int16_t number2, int16_t w_amount,
                             const char* amount);
typedef uint8_t FP_RETURNPACK_t(int16_t number1, int16_t number2, int16_t w_amount,
                                const char* amount);
typedef uint8_t FP_CLOSERECEIPT_t(int16_t w_total, const char* total, int16_t w1, const char* t1,
                                  int16_t w2, const char* t2, int16_t w3, const char* t3);
typedef uint8_t FP_CLOSERECEIPTEX_t(int16_t w_total, const char* total);
typedef uint8_t FP_CANCELRECEIPT_t(void);
typedef uint8_t FP_DOREPORT_t(uint8_t report, int16_t w_from, const char* from, int16_t w_to,
                              const char* to);
typedef void FP_REPORTASK_t(uint8_t report, int16_t w_name, char* name, uint8_t* type);
typedef uint8_t FP_OPENDRAWER_t(uint8_t drawer);
typedef uint8_t FP_SHOWDISPLAY_t(int16_t w1, const char* l1, int16_t w2, const char* l2, int16_t w3,
                                 const char* l3);
typedef void FP_DRIVERINFO_t(int16_t w_name, char* name, int16_t w_version, char* version,
                             int16_t w_type, char* type);

/* Widths the callers pass. */
enum {
    FP_W_STATION = 9,
    FP_W_OPERATOR = 34,
    FP_W_OPEN = 20,
    FP_W_OPENNUM = 31,
    FP_W_NAME = 41,
    FP_W_QUANTITY = 21,
    FP_W_UNIT = 6,
    FP_W_PRICE = 21,
    FP_W_VAT = 2,
    FP_W_VALUE = 21,
    FP_W_PAYMENT = 11,
    FP_W_PAYMENT_TEXT = 16,
    FP_W_PACK = 20,
    FP_W_TOTAL = 21,
    FP_W_CLOSE_TEXT = 20,
    FP_W_DATE = 11,
    FP_W_REPORT_NAME = 31,
    FP_W_DISPLAY = 51,
    FP_W_INFO_NAME = 41,
    FP_W_INFO_VERSION = 21,
    FP_W_INFO_TYPE = 21
};

#ifdef __cplusplus
}
#endif

#endif
