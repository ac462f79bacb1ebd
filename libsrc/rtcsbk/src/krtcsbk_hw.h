/* Register map of the SoC's real-time clock and its full-address accessors. */
#pragma once

#include "kel_io.h"
#include "kel_types.h"

#define KRTC_SET_TIME_WR_OFFSET 0x00U /* time to load, in seconds; taken at the next second */
#define KRTC_SET_TIME_RD_OFFSET 0x04U /* the last value written to the set-time register */
#define KRTC_CALIB_WR_OFFSET 0x08U    /* calibration */
#define KRTC_CALIB_RD_OFFSET 0x0CU    /* calibration read back */
#define KRTC_CUR_TIME_OFFSET 0x10U    /* current time in seconds */
#define KRTC_CUR_TCK_OFFSET 0x14U     /* tick within the current second */
#define KRTC_ALRM_OFFSET 0x18U        /* alarm time in seconds */
#define KRTC_INT_STS_OFFSET 0x20U     /* interrupt status, write 1 to clear */
#define KRTC_INT_MSK_OFFSET 0x24U     /* interrupt mask: a set bit disables that interrupt */
#define KRTC_INT_EN_OFFSET 0x28U      /* write 1 to enable an interrupt */
#define KRTC_INT_DIS_OFFSET 0x2CU     /* write 1 to disable an interrupt */
#define KRTC_CTL_OFFSET 0x40U         /* control */
#define KRTC_SFTY_CHK_OFFSET 0x50U    /* safety-check scratch register */

/* Calibration fields: maximum tick count (the crystal's frequency minus 1), fractional
 * ticks and their enable. */
#define KRTC_CALIB_WR_MAX_TCK_MASK 0x0000FFFFU
#define KRTC_CALIB_WR_FRACTN_DATA_MASK 0x000F0000U
#define KRTC_CALIB_WR_FRACTN_EN_MASK 0x00100000U

/* Interrupt bits, the same in status, mask, enable and disable. */
#define KRTC_INT_STS_SECS_MASK 0x1U
#define KRTC_INT_STS_ALRM_MASK 0x2U
#define KRTC_INT_MSK_SECS_MASK 0x1U
#define KRTC_INT_MSK_ALRM_MASK 0x2U
#define KRTC_INT_MSK_RSTVAL 0x3U

/* Control fields: battery supply, crystal oscillator, slave-error enable. */
#define KRTC_CTL_BATTERY_EN_MASK 0x80000000U
#define KRTC_CTL_OSC_SHIFT 24U
#define KRTC_CTL_OSC_MASK 0x0F000000U
#define KRTC_CTL_SLVERR_EN_MASK 0x00000001U

#define KRTC_ALRM_RSTVAL 0U

static inline u32 KRtcSbk_ReadReg(UINTPTR RegisterAddr) { return Kel_In32(RegisterAddr); }

static inline void KRtcSbk_WriteReg(UINTPTR RegisterAddr, u32 Data) { Kel_Out32(RegisterAddr, Data); }
