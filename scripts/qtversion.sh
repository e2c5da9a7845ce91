# SPDX-License-Identifier: Apache-2.0
# Sourced by the build, run, test and benchmark scripts. The Qt major version to build against comes from
# CONFDEV_QT_VERSION (5, the default, or 6); each version has its Debian packages and a build directory of
# its own, so both builds live side by side: build/ for Qt 5, build-qt6/ for Qt 6.
export CONFDEV_QT_VERSION=${CONFDEV_QT_VERSION:-5}
case "$CONFDEV_QT_VERSION" in
  5)
    # libqt5svg5 draws the window icon and libqt5sql5-sqlite opens the change journal at run time; the
    # Linguist tools build the translations and qttranslations5-l10n gives Qt's own texts (standard buttons)
    # in Chinese.
    confdev_qt_packages=(qtbase5-dev libqt5serialport5-dev libqt5serialbus5-dev libqt5svg5 libqt5sql5-sqlite
      qttools5-dev qttools5-dev-tools qttranslations5-l10n)
    confdev_build=build
    ;;
  6)
    confdev_qt_packages=(qt6-base-dev qt6-serialport-dev qt6-serialbus-dev libqt6svg6 libqt6sql6-sqlite
      qt6-tools-dev qt6-l10n-tools qt6-translations-l10n)
    confdev_build=build-qt6
    ;;
  *)
    echo "CONFDEV_QT_VERSION must be 5 or 6, not '$CONFDEV_QT_VERSION'" >&2
    exit 2
    ;;
esac
