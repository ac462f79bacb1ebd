/* The console formatter: a fixed subset of printf directives, each character written the
 * moment it is produced through outbyte. No buffer, no heap, no state between calls. */
#include "kel_printf.h"

/* Per-directive state; every directive starts from the values set in kel_vprintf. */
typedef struct params_s {
    s32 len;            /* characters of the converted text: digits and sign, or the string */
    s32 num1;           /* field width */
    s32 num2;           /* precision; only strings use it */
    char8 pad_character;
    s32 do_padding;     /* a width was read */
    s32 left_flag;      /* '-' was read: pad on the right */
    s32 unsigned_flag;  /* u, x, p: no sign */
} params_t;

static constexpr s32 KEL_PRINTF_NO_PRECISION = 32767;

static const char8 DigitTable[] = "0123456789ABCDEF";

/* Writes the padding of a field when l_flag says this is the side to pad. */
static void padding(const s32 l_flag, const params_t *par)
{
    if ((par->do_padding != 0) && (l_flag != 0)) {
        for (s32 i = par->len; i < par->num1; i++)
            outbyte(par->pad_character);
    }
}

static void outs(const charptr lp, params_t *par)
{
    charptr LocalPtr = lp;
    if (LocalPtr == nullptr) {
        /* Nothing to write, but a left-aligned field keeps its width. */
        padding(par->left_flag, par);
        return;
    }
    /* The padding counts the whole string, also when the precision shortens it. */
    par->len = 0;
    while (LocalPtr[par->len] != 0)
        par->len++;
    padding(par->left_flag == 0 ? 1 : 0, par);
    while ((*LocalPtr != 0) && (par->num2 > 0)) {
        par->num2--;
        outbyte(*LocalPtr);
        LocalPtr++;
    }
    padding(par->left_flag, par);
}

/* outnum and outnum1 differ only in the width of the value. Zero padding is written
 * before the sign, so -42 under %05d becomes 00-42. */
template <typename Unsigned, s32 BufferSize>
static void outnum_width(const Unsigned n, const bool negative_value, const s32 base, params_t *par)
{
    char8 outbuf[BufferSize];
    Unsigned num = n;
    bool negative = false;
    if ((par->unsigned_flag == 0) && (base == 10) && negative_value) {
        negative = true;
        /* Negation in unsigned arithmetic: also right for the most negative value. */
        num = static_cast<Unsigned>(0U - num);
    }
    const Unsigned ubase = static_cast<Unsigned>(base);
    s32 i = 0;
    do {
        outbuf[i] = DigitTable[num % ubase];
        i++;
        num /= ubase;
    } while (num != 0U);
    if (negative) {
        outbuf[i] = '-';
        i++;
    }
    par->len = i;
    padding(par->left_flag == 0 ? 1 : 0, par);
    while (i > 0) {
        i--;
        outbyte(outbuf[i]);
    }
    padding(par->left_flag, par);
}

static void outnum(const s32 n, const s32 base, params_t *par)
{
    outnum_width<u32, 32>(static_cast<u32>(n), n < 0, base, par);
}

static void outnum1(const s64 n, const s32 base, params_t *par)
{
    outnum_width<u64, 64>(static_cast<u64>(n), n < 0, base, par);
}

static bool is_digit(const char8 c)
{
    return (c >= '0') && (c <= '9');
}

/* Reads a run of decimal digits and leaves *linep after it. Wraps rather than overflows
 * on an absurdly long run. */
static s32 getnum(charptr *linep)
{
    u32 n = 0U;
    charptr cp = *linep;
    while (is_digit(*cp)) {
        n = (n * 10U) + static_cast<u32>(*cp - '0');
        cp++;
    }
    *linep = cp;
    return static_cast<s32>(n);
}

static char8 to_lower(const char8 c)
{
    return ((c >= 'A') && (c <= 'Z')) ? static_cast<char8>(c - 'A' + 'a') : c;
}

/* %.*s: a count, then a string; the count caps the characters written. A negative count
 * becomes a huge unsigned one and so writes the whole string. */
static void out_counted(const u32 count, const char8 *str)
{
    if (str == nullptr)
        return;
    for (u32 i = 0U; (i < count) && (str[i] != 0); i++)
        outbyte(str[i]);
}

void kel_vprintf(const char8 *ctrl1, va_list argp)
{
    if (ctrl1 == nullptr)
        return;
    /* The scan only reads the format; getnum moves a plain character pointer along it. */
    charptr ctrl = const_cast<charptr>(ctrl1);

    while (*ctrl != 0) {
        if (*ctrl != '%') {
            outbyte(*ctrl);
            ctrl++;
            continue;
        }
        ctrl++;

        params_t par;
        par.len = 0;
        par.num1 = 0;
        par.num2 = KEL_PRINTF_NO_PRECISION;
        par.pad_character = ' ';
        par.do_padding = 0;
        par.left_flag = 0;
        par.unsigned_flag = 0;
        s32 dot_flag = 0;
        s32 long_flag = 0;

        bool directive_ends = false;
        while (!directive_ends) {
            /* The format ends inside the directive: nothing more is written. */
            if (*ctrl == 0)
                return;

            if (is_digit(*ctrl)) {
                if (dot_flag != 0) {
                    par.num2 = getnum(&ctrl);
                } else {
                    if (*ctrl == '0')
                        par.pad_character = '0';
                    par.num1 = getnum(&ctrl);
                    par.do_padding = 1;
                }
                continue;
            }

            const char8 ch = to_lower(*ctrl);
            ctrl++;
            switch (ch) {
            case '%':
                outbyte('%');
                directive_ends = true;
                break;
            case '-':
                par.left_flag = 1;
                break;
            case '.':
                if (*ctrl == '*') {
                    ctrl++;
                    if (*ctrl == 's') {
                        ctrl++;
                        const s32 count = va_arg(argp, s32);
                        const char8 *str = va_arg(argp, const char8 *);
                        out_counted(static_cast<u32>(count), str);
                    }
                    /* Otherwise the directive ends at the '*' and what follows is text. */
                    directive_ends = true;
                } else {
                    dot_flag = 1;
                }
                break;
            case 'l':
                long_flag = 1;
                break;
            case 'u':
                par.unsigned_flag = 1;
                [[fallthrough]];
            case 'd':
            case 'i':
                if (long_flag != 0)
                    outnum1(va_arg(argp, s64), 10, &par);
                else
                    outnum(va_arg(argp, s32), 10, &par);
                directive_ends = true;
                break;
            case 'x':
                par.unsigned_flag = 1;
                if (long_flag != 0)
                    outnum1(va_arg(argp, s64), 16, &par);
                else
                    outnum(va_arg(argp, s32), 16, &par);
                directive_ends = true;
                break;
            case 'p':
                par.unsigned_flag = 1;
                outnum1(static_cast<s64>(va_arg(argp, u64)), 16, &par);
                directive_ends = true;
                break;
            case 's':
                outs(const_cast<charptr>(va_arg(argp, const char8 *)), &par);
                directive_ends = true;
                break;
            case 'c':
                outbyte(static_cast<char8>(va_arg(argp, s32)));
                directive_ends = true;
                break;
            case '\\':
                /* An escape inside a directive; the directive goes on after it. */
                switch (*ctrl) {
                case 0:
                    return;
                case 'a':
                    outbyte('\a');
                    break;
                case 'h':
                    outbyte('\b');
                    break;
                case 'r':
                    outbyte('\r');
                    break;
                case 'n':
                    outbyte('\r');
                    outbyte('\n');
                    break;
                default:
                    outbyte(*ctrl);
                    break;
                }
                ctrl++;
                break;
            default:
                /* No such conversion (%f among them): nothing written, no argument taken. */
                directive_ends = true;
                break;
            }
        }
    }
}

void kel_printf(const char8 *ctrl1, ...)
{
    va_list argp;
    va_start(argp, ctrl1);
    kel_vprintf(ctrl1, argp);
    va_end(argp);
}
