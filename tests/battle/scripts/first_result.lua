-- The first battle with a result set by the script before the run: the
-- screen ends the battle at its first command moment and the script goes
-- on with the result.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(QuietNaN, QuietNaN, -1))
print(_BTL_AddInitialEnemy(0, 2))
BTL_Initialized()
print(BTL_SetLatestResult(3))
print(_BTL_Run())
print(BTL_GetLatestResult())
_BTL_Release()
print("after the battle")
