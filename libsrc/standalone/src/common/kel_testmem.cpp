/* Memory test primitives: one incrementing-value test, instantiated per access width. */
#include "kel_testmem.h"

#include "kel_assert.h"
#include "kel_io.h"

namespace {

/* The register access layer's single access of each element width. */
template <typename Element>
struct Kel_ElementAccess;

template <>
struct Kel_ElementAccess<u32> {
    static u32 In(UINTPTR Addr) { return Kel_In32(Addr); }
    static void Out(UINTPTR Addr, u32 Value) { Kel_Out32(Addr, Value); }
};

template <>
struct Kel_ElementAccess<u16> {
    static u16 In(UINTPTR Addr) { return Kel_In16(Addr); }
    static void Out(UINTPTR Addr, u16 Value) { Kel_Out16(Addr, Value); }
};

template <>
struct Kel_ElementAccess<u8> {
    static u8 In(UINTPTR Addr) { return Kel_In8(Addr); }
    static void Out(UINTPTR Addr, u8 Value) { Kel_Out8(Addr, Value); }
};

/* Writes the whole sequence before reading any of it back, so that a fault that aliases
 * one element onto another shows. The running value wraps at the element's width. */
template <typename Element>
s32 Kel_TestMem(Element *Addr, unsigned long Words, u8 Subtest)
{
    using Access = Kel_ElementAccess<Element>;

    Kel_AssertNonvoid(Words != 0U);
    Kel_AssertNonvoid(Subtest <= KEL_TESTMEM_MAXTEST);

    if ((Subtest != KEL_TESTMEM_ALLMEMTESTS) && (Subtest != KEL_TESTMEM_INCREMENT))
        return 0;

    const UINTPTR Base = reinterpret_cast<UINTPTR>(Addr);
    Element Val = static_cast<Element>(KEL_TESTMEM_INIT_VALUE);
    for (unsigned long I = 0U; I < Words; I++) {
        Access::Out(Base + I * sizeof(Element), Val);
        Val = static_cast<Element>(Val + 1U);
    }

    Val = static_cast<Element>(KEL_TESTMEM_INIT_VALUE);
    for (unsigned long I = 0U; I < Words; I++) {
        if (Access::In(Base + I * sizeof(Element)) != Val)
            return -1;
        Val = static_cast<Element>(Val + 1U);
    }
    return 0;
}

} // namespace

s32 Kel_TestMem32(u32 *Addr, unsigned long Words, u32 Pattern, u8 Subtest)
{
    (void)Pattern;
    return Kel_TestMem(Addr, Words, Subtest);
}

s32 Kel_TestMem16(u16 *Addr, unsigned long Words, u16 Pattern, u8 Subtest)
{
    (void)Pattern;
    return Kel_TestMem(Addr, Words, Subtest);
}

s32 Kel_TestMem8(u8 *Addr, unsigned long Words, u8 Pattern, u8 Subtest)
{
    (void)Pattern;
    return Kel_TestMem(Addr, Words, Subtest);
}
