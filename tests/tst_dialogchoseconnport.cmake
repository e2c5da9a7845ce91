# SPDX-License-Identifier: Apache-2.0
# The dialog at 200 % scaling, as a high-density screen shows it.
add_test(NAME tst_dialogchoseconnport_scale2 COMMAND tst_dialogchoseconnport)
set_tests_properties(tst_dialogchoseconnport_scale2 PROPERTIES TIMEOUT 600
                     ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
