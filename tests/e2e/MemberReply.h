#pragma once
// The member program's reply as a PMS receives it, for the member end-to-end tests.
#include <string>

inline std::string MemberReply(const std::string& code, const std::string& message, const std::string& cardNo,
                               const std::string& expireDate = "", const std::string& guestName = "",
                               const std::string& score = "", const std::string& password = "") {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code + "</ResultCode><ResultMessage>" + message +
         "</ResultMessage><CardNo>" + cardNo + "</CardNo><ExpireDate>" + expireDate + "</ExpireDate><GuestName>" +
         guestName + "</GuestName><Score>" + score + "</Score><Password>" + password + "</Password></DoorResponse>";
}
