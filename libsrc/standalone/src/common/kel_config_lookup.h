/* Search of a driver configuration table by base address, shared by every driver's
 * LookupConfig. A table is its records followed by one all-zero record; the terminator's
 * null Name is the only thing that ends a search, since no record count is kept. */
#pragma once

#include "kel_types.h"

/* What a BaseAddress of 0 asks for. */
enum class KelLookupZero {
    SelectsFirst, /* 0 picks the first record, whatever its address */
    IsAnAddress,  /* 0 is compared like any other address */
};

/* Returns the first record, from Table[0] up to the terminator, whose base-address field
 * (BaseField, a pointer to the record's member) equals BaseAddress exactly, or null. A
 * pointer into the table is returned, never a copy: drivers may write through it. */
template <auto BaseField, typename Config>
constexpr Config *Kel_LookupConfigByBase(Config *Table, UINTPTR BaseAddress, KelLookupZero Zero)
{
    for (Config *Record = Table; Record->Name != nullptr; ++Record) {
        const bool Wildcard = (Zero == KelLookupZero::SelectsFirst) && (BaseAddress == 0U);
        if (Wildcard || (BaseAddress == Record->*BaseField)) {
            return Record;
        }
    }
    return nullptr;
}
