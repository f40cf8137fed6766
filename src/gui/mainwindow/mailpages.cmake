# Mail pages: invitation mails to the participants and to the judge group.
target_sources(qenta_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/mailpagescontroller.h ${CMAKE_CURRENT_SOURCE_DIR}/mailpagescontroller.cpp)
# Mail pages: one mail per entry (confirmation, payment reminder).
target_sources(qenta_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/confirmmailcontroller.h ${CMAKE_CURRENT_SOURCE_DIR}/confirmmailcontroller.cpp)
