/* Device self-test: brings the SoC's GIC-v3 interrupt controller up for the running core;
 * passes when the controller's record is found and its initialisation succeeds. */
#include "board_tests.h"
#include "common.h"
#include "failure_lines.h"
#include "kel_printf.h"
#include "kparameters.h"
#include "kscugic.h"
#include "kstatus.h"

int solnara_test(void)
{
    kel_printf("\r\nStarting Solnara device Self Test...\r\n");

    KScuGic_Config *GicConfig = KScuGic_LookupConfig(KPAR_KSCUGIC_0_BASEADDR);
    if (GicConfig == nullptr) {
        kel_printf(SOLNARA_LOOKUP_FAILED);
        return TEST_FAILED;
    }

    KScuGic IntcInst = {};
    const s32 Status = KScuGic_CfgInitialize(&IntcInst, GicConfig, static_cast<u32>(GicConfig->CpuBaseAddress));
    if (Status == KST_SUCCESS) {
        return TEST_PASSED;
    }
    kel_printf(SOLNARA_INIT_FAILED);
    return TEST_FAILED;
}
