/* Self-test of the RTC: the safety-check scratch register must hold what is written. */
#include "krtcsbk.h"

#include "kel_assert.h"
#include "kstatus.h"

s32 KRtcSbk_SelfTest(KRtcSbk *InstancePtr)
{
    Kel_AssertNonvoid(InstancePtr != nullptr);
    Kel_AssertNonvoid(InstancePtr->IsReady == KEL_COMPONENT_IS_READY);

    KRtcSbk_SetSafetyCheck(InstancePtr, 0U);
    return (KRtcSbk_GetSafetyCheck(InstancePtr) == 0U) ? KST_SUCCESS : KST_FAILURE;
}
