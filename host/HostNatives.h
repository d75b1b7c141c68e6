// The natives the host activity calls back into the game. On the phone they are exported
// under the JNI naming rule for the activity class "com/isorpg/game/AppActivity"; here the
// JNI environment and the activity are opaque pointers the stand-in passes as null.
//
// The activity may call them on any of its threads. Each copies its arguments at once and
// hands its effect to the engine's main-thread queue; only there is the achievement mirror
// or a waiting screen touched.
#pragma once

extern "C" {
void Java_com_isorpg_game_AppActivity_changeConnectBtnImg(void* env, void* thiz, int result);
void Java_com_isorpg_game_AppActivity_changeConnectBtnImgByRtCode(void* env, void* thiz, int result, int returnCode);
void Java_com_isorpg_game_AppActivity_setLeaderboardScore(void* env, void* thiz, const char* boardId, int score);
void Java_com_isorpg_game_AppActivity_addAchievementInfo(void* env, void* thiz, const char* achievementId,
                                                         int unlocked, bool incremental, int currentSteps);
void Java_com_isorpg_game_AppActivity_addEndAchievementInfo(void* env, void* thiz);
void Java_com_isorpg_game_AppActivity_setAchievementSnapshotInfo(void* env, void* thiz, const char* text);
void Java_com_isorpg_game_AppActivity_setPermissionType(void* env, void* thiz, int permission);
}
