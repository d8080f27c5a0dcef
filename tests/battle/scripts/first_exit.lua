-- The first battle left through an exit: the exit trap (record 900, its
-- destination 0x80000001 "next") lies east of the player's cell; one walk
-- east puts the player on it, the exit question is answered yes and the
-- floor ends with the result {4, destination}.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_AddAnyUnit(900, 3, 2, -1, 0, 0, 0, 0) ~= 0)
print(_BTL_SetPlayer(2, 2, 2))
BTL_Initialized()
print(_BTL_Run())
print(BTL_GetLatestResult(), BTL_GetLatestValue())
_BTL_Release()
print("after the battle")
